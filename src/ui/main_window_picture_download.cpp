// The main window's picture download: `ObrazkyAExecute` and the actions it holds back while the
// dialog is open.
#include <QAction>

#include "ui/main_window.h"
#include "ui/picture_download_dialog.h"

namespace mirvo::ui {

namespace {

// The update actions that must wait while pictures are downloaded (those that exist).
constexpr const char* kHeldActions[] = {"CenikA",   "ObrazkyA", "OdeslatA", "LetakyA",
                                        "UpgradeA", "KlicA",    "ConfigA",  "AktualVseA"};

}  // namespace

PictureDownloadDialog* MainWindow::pictureDownloadDialog() const {
  return picture_dialog_;
}

PictureDownloadDialog* MainWindow::openPictureDownload(bool batch) {
  if (picture_dialog_) return picture_dialog_;
  if (session_.settings().ReadFlag("Odberatel", "ObrazkyZakaz")) return nullptr;
  if (session_.modes().browse_only) {
    session_.prompts().ShowInfo(
        session_.messages().LookupWord("Tato funkce není v režimu pro prohlížení povolena."));
    return nullptr;
  }
  std::vector<QPointer<QAction>> held;
  for (const char* name : kHeldActions) {
    auto* action = findChild<QAction*>(QString::fromLatin1(name));
    if (action != nullptr && action->isEnabled()) {
      action->setEnabled(false);
      held.emplace_back(action);
    }
  }
  auto release = [held] {
    for (const QPointer<QAction>& action : held)
      if (action) action->setEnabled(true);
  };
  auto* dialog = new PictureDownloadDialog(session_, this, batch);
  if (dialog->nothingToDo() && !batch) {
    delete dialog;
    release();
    return nullptr;
  }
  connect(dialog, &QObject::destroyed, this, release);
  picture_dialog_ = dialog;
  dialog->show();
  return dialog;
}

}  // namespace mirvo::ui
