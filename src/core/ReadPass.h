#pragma once
// One pass over the labelled files of a list: each file is loaded once, ahead of time on other
// threads, and every consumer of the pass hears of it in list order. A view that needs every
// file (the batch, a check of the labelling, an overview) is a consumer of the pass, not a walk
// of its own over the files.

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/FoundFiles.h"
#include "core/LabelIndex.h"
#include "core/ReadAhead.h"
#include "core/Work.h"
#include "documents/XML_mijn_labels.h"

namespace gleanor {

// What a consumer of a read pass does with each file.
class TReadConsumer {
public:
    virtual ~TReadConsumer() = default;

    // What the consumer works out of a document while it is fresh in the loading thread's cache:
    // runs on any loading thread, and must only read the document. Nothing by default.
    virtual std::unique_ptr<TPrepared> Prepare(
        const xml::mijn_labels::IXMLMijnlabelsType& document) const;
    // File `index` (its path `path`) loaded, with what Prepare() made of it; on the pass's
    // thread, in list order. Returns whether the consumer wants the files after it.
    virtual bool Take(std::size_t index, const std::string& path,
                      const xml::mijn_labels::IXMLMijnlabelsType& document,
                      std::unique_ptr<TPrepared> prepared) = 0;
    // File `index` could not be loaded; `error` is its error, which names the file (an Error as
    // the load raised it, or what else it raised). On the pass's thread, in list order. Returns
    // whether the consumer wants the files after it.
    virtual bool Unreadable(std::size_t index, const std::string& path,
                            const std::exception_ptr& error) = 0;
    // File `index` as its record in the label index (ReadEachRecordOnce): its entries and what
    // reading them raises, with `source` naming its names, and its document when it was read
    // anew (null when it came from the index). On the pass's thread, in list order.
    // Returns whether the consumer wants the files after it. A consumer that takes no records
    // is never given to ReadEachRecordOnce.
    virtual bool TakeRecord(std::size_t index, const std::string& path, const TFileRecord& record,
                            const TIndexedFiles& source,
                            const xml::mijn_labels::IXMLMijnlabelsType& document);
};

// Reads the files of `paths` once, in list order, and hands each to every consumer that still
// wants files, in the order the consumers are given; ends after the last file, or once no
// consumer wants more (the files after it are not read). `work`, when given, hears of each file
// before it is handed out (Begin, Step, Done), and a stop asked for raises TCancelled, also from
// within the load of a large file. What a consumer raises ends the pass with that error.
void ReadEachFileOnce(const std::vector<std::string>& paths,
                      const std::vector<TReadConsumer*>& consumers, TWork* work = nullptr);

// The same pass with each file's record from the label index at `place` where the file is
// unchanged, else read anew and recorded (TIndexedFiles): consumers get TakeRecord() instead of
// Take(), Unreadable() as before (a recorded load error is raised again as it was met), and the
// index is brought up to date at the end, also when an error ends the pass; `use` hears how it
// was used.
struct TIndexPlace;
void ReadEachRecordOnce(const TIndexPlace& place, const std::shared_ptr<const TFoundFiles>& files,
                        const std::vector<TReadConsumer*>& consumers, TWork* work = nullptr);

}  // namespace gleanor
