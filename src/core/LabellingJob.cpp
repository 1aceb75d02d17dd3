// The job of the labelling pass: one read of every found file for the check and the overview.

#include <memory>
#include <optional>
#include <utility>

#include "core/Collation.h"
#include "core/LabelCheck.h"
#include "core/LabellingPass.h"
#include "core/Overview.h"
#include "core/Session.h"

namespace gleanor {

class TLabellingJob : public TJob {
public:
    TLabellingJob(TSession& session, TLabellingViews views)
        : TJob(session, views.check ? TKind::Labelling : TKind::Overview),
          files_(session.found_),
          collator_(LabelCollator::Instance().Clone()) {
        if (views.check) check_.emplace(*collator_, CatalogueOf(session), files_->Count());
        if (views.overview) overview_.emplace(session.CatalogueLabels(), *collator_);
    }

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
        if (check_) pass.Add(*check_);
        if (overview_) pass.Add(*overview_);
        pass.Run(&work);
    }

    TOutcome Apply(bool completed) override {
        TOutcome shown;
        if (overview_) {
            // A pass that stopped part-way leaves the overview there was: half of one would pass
            // for the whole. The check keeps what it found, marked as stopped.
            if (completed) {
                session_.overview_ = std::make_shared<const TOverview>(overview_->Result());
                session_.overviewFiles_ = files_;
            }
            shown.tab = TTab::Overview;
        }
        if (check_) {
            check_->Finish(completed);
            auto outcome = std::make_shared<TCheckOutcome>();
            outcome->run.files = check_->Files();
            outcome->run.checked = check_->FilesChecked();
            outcome->run.completed = completed;
            outcome->run.catalogue = check_->HasCatalogue();
            outcome->findings = check_->TakeFindings();
            outcome->summary = CheckSummary(outcome->findings, outcome->run);
            session_.check_ = std::move(outcome);
            shown.tab = TTab::Checks;
        }
        return shown;
    }

    const std::shared_ptr<const TFoundFiles> files_;
    const std::unique_ptr<LabelCollator> collator_;
    std::optional<TLabelCheck> check_;
    std::optional<TOverviewConsumer> overview_;
};

std::unique_ptr<TJob> TSession::ReadLabelling(TLabellingViews views) {
    return std::make_unique<TLabellingJob>(*this, views);
}

}  // namespace gleanor
