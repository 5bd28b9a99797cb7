#include "ui/program.h"

#include <QApplication>

#include "app/version.h"
#include "catalog/catalog_session.h"
#include "ui/catalog_panel.h"
#include "ui/dialogs.h"
#include "ui/form_texts.h"
#include "ui/main_window.h"
#include "ui/number_pad.h"
#include "ui/qt_text.h"
#include "ui/qt_user_prompts.h"
#include "ui/splash.h"

namespace mirvo::ui {

Program::Program(app::AppOptions options)
    : state_(std::make_unique<app::AppState>(std::move(options))),
      prompts_(std::make_unique<QtUserPrompts>(state_->messages)),
      texts_(std::make_unique<FormTexts>(*state_)) {
  // Every box and window is translated from the language file when it is created.
  prompts_->SetFormTranslator([texts = texts_.get()](QWidget* form) { texts->Translate(form); });
}

Program::~Program() = default;

app::LaterFeatureHooks Program::CatalogHooks() {
  app::LaterFeatureHooks hooks;
  // Step 8: the cipher exists now; the price-list tables are created empty.
  hooks.PreparePriceListTable = [this] {
    app::AppState& s = *state_;
    catalog_ = std::make_unique<catalog::CatalogSession>(catalog::CatalogEnvironment{
        *s.files, s.folder, s.messages, *prompts_, s.supplier, s.profile, s.settings,
        config::Role::Klient, s.today});
    catalog_->CreateTables();
    window_->attachCatalog(catalog_.get());
  };
  // Step 26: the role is known by now.
  hooks.LoadPriceList = [this] {
    if (!catalog_) return;
    catalog_->SetRole(state_->modes.role);
    window_->catalogPanel()->loadPriceList();
  };
  hooks.BuildGroupTree = [this] {
    if (catalog_) window_->catalogPanel()->buildGroupTree();
  };
  // Step 28.
  hooks.SetUpFilterAndLegend = [this] {
    if (catalog_) window_->catalogPanel()->setUpFilterAndLegend();
  };
  return hooks;
}

bool Program::Start() {
  splash_ = std::make_unique<SplashWindow>(ToQ(state_->messages.LookupText("Version", "Verze")),
                                           ToQ(app::ProgramVersionText()));
  splash_->show();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  app::WindowHooks window_hooks;
  window_hooks.ShowRoleOnSplash = [splash = splash_.get()](std::string_view role) {
    splash->setRoleText(ToQ(role));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  window_ = std::make_unique<MainWindow>(*state_, *prompts_, texts_.get(), CatalogHooks(),
                                         std::move(window_hooks));
  const app::StartupResult result = window_->RunStartup();
  splash_role_text_ = FromQ(splash_->roleText());
  if (result == app::StartupResult::Terminate) {
    splash_->hide();
    splash_.reset();
    return false;
  }

  prompts_->SetWaitSuppressed(state_->KlientFlag("ZakazCekaciForm"));
  texts_->Translate(&prompts_->EnsureWaitWindow());
  number_pad_ = std::make_unique<NumberPadWindow>();
  texts_->Translate(number_pad_.get());

  window_->show();
  window_->raise();
  window_->activateWindow();
  splash_->hide();
  splash_.reset();
  return true;
}

}  // namespace mirvo::ui
