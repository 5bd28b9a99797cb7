// The main window's order file actions, batch sending and the service decoders: each calls the
// session's OrderDocuments (which asks for files through the window's QFileDialog chooser) or
// opens its dialog.
#include <QAction>

#include "ui/batch_dialog.h"
#include "ui/main_window.h"

namespace mirvo::ui {

// Creates each document action through `make` (name, caption, shortcut) and keeps them in
// document_actions_, open_obj_action_, unpack_action_ and dez_actions_. Most triggers forward to
// the session's OrderDocuments; only DavkaA stays in the window. The lambdas hold a reference to
// that object, so it must outlive the actions.
void MainWindow::BuildDocumentActions(
    const std::function<QAction*(const char*, const QString&, const QKeySequence&)>& make) {
  app::OrderDocuments& documents = session_.documents();
  // A status tip is set only for a non-empty hint, so an empty QString leaves the action as `make`
  // returned it. Connecting with `this` as context drops the connection when the window is
  // destroyed.
  auto action = [&](const char* name, const QString& text, const QKeySequence& keys,
                    const QString& hint, std::function<void()> run) {
    QAction* a = make(name, text, keys);
    if (!hint.isEmpty()) a->setStatusTip(hint);
    connect(a, &QAction::triggered, this, std::move(run));
    return a;
  };
  // Nová and Export pass an empty hint, so they get no status tip here.
  QAction* nova = action("NovaA", QStringLiteral("Nová"), QKeySequence(Qt::CTRL | Qt::Key_N),
                         QString(), [&documents] { documents.NovaAExecute(); });
  QAction* nacist =
      action("NacistA", QStringLiteral("Otevřít..."), QKeySequence(Qt::CTRL | Qt::Key_O),
             QStringLiteral("Načíst objednávku"), [&documents] { documents.NacistAExecute(); });
  QAction* ulozit =
      action("UlozitA", QStringLiteral("Uložit..."), QKeySequence(Qt::CTRL | Qt::Key_S),
             QStringLiteral("Uložit objednávku"), [&documents] { documents.UlozitAExecute(); });
  QAction* dupli = action("DupliA", QStringLiteral("Kopie objednávky"), QKeySequence(),
                          QStringLiteral("Vytvořit kopii existující objednávky"),
                          [&documents] { documents.DupliAExecute(); });
  QAction* exportovat = action("ExportA", QStringLiteral("Export..."), QKeySequence(), QString(),
                               [&documents] { documents.ExportAExecute(); });
  QAction* davka =
      action("DavkaA", QStringLiteral("Hromadné odeslání"), QKeySequence(),
             QStringLiteral("Hromadné odeslání objednávek"), [this] { DavkaAExecute(); });
  // Readers of this list rely on its order: Nová, Otevřít and Uložit, then the copy and the
  // export, then batch sending. A null entry sits between each of the three groups, so code
  // walking the list must expect nullptr.
  document_actions_ = {nova, nacist, ulozit, nullptr, dupli, exportovat, nullptr, davka};

  open_obj_action_ = action("OtevriObj", QStringLiteral("Otevři *.obj"), QKeySequence(), QString(),
                            [&documents] { documents.OtevriObjExecute(); });
  unpack_action_ = action("RozbalDesFiles", QStringLiteral("Rozbalit Des soubor"), QKeySequence(),
                          QString(), [&documents] { documents.RozbalDesFilesExecute(); });
  dez_actions_ = {
      action("ExportDezToFileA", QStringLiteral("Export DEZ tabulky do souboru"), QKeySequence(),
             QString(), [&documents] { documents.ExportDezToFileAExecute(); }),
      action("ExportDezToTextA", QStringLiteral("Export DEZ textu do souboru"), QKeySequence(),
             QString(), [&documents] { documents.ExportDezToTextAExecute(); }),
      action("ExportDezToFilesA", QStringLiteral("Export DEZ souborů do adresáře"), QKeySequence(),
             QString(), [&documents] { documents.ExportDezToFilesAExecute(); }),
  };
  // Shown once start-up has read `ExportDez`.
  for (QAction* a : dez_actions_) a->setVisible(false);
}

// The dialog is modal and lives on the stack: exec() blocks until it closes, and it is destroyed
// on return.
void MainWindow::DavkaAExecute() {
  BatchDialog dialog(session_, this);
  dialog.exec();
}

}  // namespace mirvo::ui
