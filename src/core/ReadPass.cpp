/*
 * Walks a list of files once and offers each file, or its load error, to the consumers in turn,
 * dropping a consumer as soon as it answers false. One walk takes records from the label index and
 * brings that index up to date when it ends; the other takes whole documents from a read-ahead
 * loader, which also runs the consumers' Prepare() on its threads. Load errors go to the
 * consumers, but a stop request ends either walk at once.
 */
#include "core/ReadPass.h"

#include <stdexcept>
#include <utility>

#include "core/LabelSearch.h"
#include "documents/Errors.h"

namespace gleanor {

namespace {

// What every consumer made of one document, in the order of the consumers.
struct TPreparedForEach : TPrepared {
    std::vector<std::unique_ptr<TPrepared>> each;
};

}  // namespace

std::unique_ptr<TPrepared> TReadConsumer::Prepare(
    const xml::mijn_labels::IXMLMijnlabelsType&) const {
    return nullptr;
}

bool TReadConsumer::TakeRecord(std::size_t, const std::string&, const TFileRecord&,
                               const TIndexedFiles&, const xml::mijn_labels::IXMLMijnlabelsType&) {
    throw std::logic_error("this consumer of the read pass takes no records");
}

void ReadEachRecordOnce(const TIndexPlace& place, const std::shared_ptr<const TFoundFiles>& files,
                        const std::vector<TReadConsumer*>& consumers, TWork* work) {
    const std::vector<std::string>& paths = files->Items();
    const std::size_t count = paths.size();
    if (work) work->Begin(count);
    // The cancel flag goes down to the source so that a stop can also end a load under way, not
    // just the step between two files.
    TIndexedFiles source(place.indexFile, place.readFolder, files,
                         work ? &work->CancelFlag() : nullptr);
    std::vector<bool> wants(consumers.size(), true);
    std::size_t wanting = consumers.size();
    // Runs after the last file, after an early end and after any error except a stop.
    const auto finish = [&] {
        source.Save();
        if (place.use) *place.use = source.Use();
    };
    try {
        for (std::size_t index = 0; index < count && wanting > 0; ++index) {
            const std::string& path = paths[index];
            if (work) work->Step(index, path);
            TFileRecord record;
            xml::mijn_labels::IXMLMijnlabelsType document;
            std::exception_ptr error;
            try {
                record = NamingFile(path, [&] {
                    const TFileRecord read = source.Next(index, &document);
                    // Raised inside NamingFile, so that an error kept in the record is treated
                    // like one met while reading the file now.
                    if (read.LoadFailed()) read.ThrowLoadError();
                    return read;
                });
            } catch (const TCancelled&) {
                // A stop says nothing about the file, so it must not reach the consumers as an
                // unreadable one.
                throw;
            } catch (...) {
                error = std::current_exception();
            }
            for (std::size_t c = 0; c < consumers.size(); ++c) {
                if (!wants[c]) continue;
                const bool more =
                    error ? consumers[c]->Unreadable(index, path, error)
                          : consumers[c]->TakeRecord(index, path, record, source, document);
                if (!more) {
                    wants[c] = false;
                    --wanting;
                }
            }
        }
    } catch (const TCancelled&) {
        // A stop skips finish(), so the index is not saved here and place.use is left as it was.
        throw;
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // With no consumer left wanting files the pass may have ended early, so the work is not
    // reported as done.
    if (work && wanting > 0) work->Done();
}

void ReadEachFileOnce(const std::vector<std::string>& paths,
                      const std::vector<TReadConsumer*>& consumers, TWork* work) {
    const std::size_t count = paths.size();
    if (work) work->Begin(count);
    TReadAhead loader(
        paths,
        [&consumers](const xml::mijn_labels::IXMLMijnlabelsType& document) {
            auto prepared = std::make_unique<TPreparedForEach>();
            prepared->each.reserve(consumers.size());
            for (const TReadConsumer* consumer : consumers) {
                // Runs for every consumer, also one that has dropped out, because the loading
                // threads do not see `wants`. A null result is kept too: position c must belong to
                // consumer c.
                prepared->each.push_back(consumer->Prepare(document));
            }
            return prepared;
        },
        0, work ? &work->CancelFlag() : nullptr);
    std::vector<bool> wants(consumers.size(), true);
    std::size_t wanting = consumers.size();
    std::unique_ptr<TPrepared> prepared;
    for (std::size_t index = 0; index < count && wanting > 0; ++index) {
        const std::string& path = paths[index];
        if (work) work->Step(index, path);
        xml::mijn_labels::IXMLMijnlabelsType document;
        std::exception_ptr error;
        try {
            // An error names the file; running out of memory on it says so, not bad_alloc.
            document = NamingFile(path, [&] { return loader.Next(&prepared); });
        } catch (const TCancelled&) {
            throw;
        } catch (...) {
            error = std::current_exception();
        }
        // The cast holds because the loader's prepare function makes nothing but TPreparedForEach.
        // After a failed load this may be null or the previous file's emptied set, so it is used
        // only when there is no error.
        auto* const forEach = static_cast<TPreparedForEach*>(prepared.get());
        for (std::size_t c = 0; c < consumers.size(); ++c) {
            if (!wants[c]) continue;
            const bool more =
                error ? consumers[c]->Unreadable(index, path, error)
                      : consumers[c]->Take(index, path, document, std::move(forEach->each[c]));
            if (!more) {
                wants[c] = false;
                --wanting;
            }
        }
    }
    if (work && wanting > 0) work->Done();
}

}  // namespace gleanor
