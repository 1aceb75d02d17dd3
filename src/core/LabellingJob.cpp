// The job of "Check labels": the labelling pass with its views.

#include <memory>
#include <optional>
#include <utility>

#include "core/Collation.h"
#include "core/LabelCheck.h"
#include "core/LabellingPass.h"
#include "core/Session.h"

namespace gleanor {

class TLabellingJob : public TJob {
public:
    explicit TLabellingJob(TSession& session)
        : TJob(session, TKind::Labelling),
          files_(session.found_),
          collator_(LabelCollator::Instance().Clone()),
          check_(*collator_, CatalogueOf(session), files_->Count()) {}

private:
    static std::optional<TCheckCatalogue> CatalogueOf(const TSession& session) {
        if (!session.deLabels_) return std::nullopt;
        TCheckCatalogue catalogue;
        catalogue.path = session.settings_.fnAvailableLabels;
        const TStringGrid& grid = session.catalogue_;
        catalogue.labels.reserve(grid.RowCount());
        for (std::size_t r = 0; r < grid.RowCount(); ++r)
            catalogue.labels.push_back(grid.Cell(3, r));
        return catalogue;
    }

    void Work(TWork& work) override {
        TLabellingPass pass(files_);
        // The views of the labelling, each a consumer of the one pass: a new view is added here.
        pass.Add(check_);
        pass.Run(&work);
    }

    TOutcome Apply(bool completed) override {
        check_.Finish(completed);
        auto outcome = std::make_shared<TCheckOutcome>();
        outcome->run.files = check_.Files();
        outcome->run.checked = check_.FilesChecked();
        outcome->run.completed = completed;
        outcome->run.catalogue = check_.HasCatalogue();
        outcome->findings = check_.TakeFindings();
        outcome->summary = CheckSummary(outcome->findings, outcome->run);
        session_.check_ = std::move(outcome);
        TOutcome shown;
        shown.tab = TTab::Checks;
        return shown;
    }

    const std::shared_ptr<const TFoundFiles> files_;
    const std::unique_ptr<LabelCollator> collator_;
    TLabelCheck check_;
};

std::unique_ptr<TJob> TSession::CheckLabelling() { return std::make_unique<TLabellingJob>(*this); }

}  // namespace gleanor
