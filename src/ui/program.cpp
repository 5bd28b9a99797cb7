#include "ui/program.h"

#include <QApplication>

#include "app/version.h"
#include "catalog/catalog_session.h"
#include "ui/catalog_panel.h"
#include "ui/connection_error_dialog.h"
#include "ui/proxy_dialog.h"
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

Program::~Program() {
  // The channel lives in the state, longer than the dialogs it was given.
  if (state_ && state_->channel) {
    state_->channel->SetConnectionErrorPrompt(nullptr);
    state_->channel->SetProxyPrompt(nullptr);
    state_->channel->SetProcessEvents({});
  }
}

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

void Program::AttachChannel() {
  channel::HttpsChannel* channel = state_->channel.get();
  if (!channel) return;
  ConnectionErrorDialog::Hooks hooks;
  hooks.browser_program = BrowserTestProgram(state_->supplier.Klient("ErrConnectIE"));
  hooks.program_folder = state_->folder.Root();
  hooks.open_settings = [window = window_.get()] { window->openConfigurationDialog(); };
  hooks.active_server = [channel] {
    channel->RefreshActiveServer();
    return ToQ(channel->NormalizeServerUrl(channel->ActiveServer()));
  };
  connection_prompt_ = std::make_unique<QtConnectionErrorPrompt>(std::move(hooks));
  connection_prompt_->SetOwner(window_.get());
  proxy_prompt_ = std::make_unique<QtProxyPrompt>();
  proxy_prompt_->SetOwner(window_.get());
  auto translate = [texts = texts_.get()](QWidget* form) { texts->Translate(form); };
  connection_prompt_->SetFormTranslator(translate);
  proxy_prompt_->SetFormTranslator(translate);
  channel->SetConnectionErrorPrompt(connection_prompt_.get());
  channel->SetProxyPrompt(proxy_prompt_.get());
  // Cancel buttons of the transfer dialogs must work while a request runs.
  channel->SetProcessEvents([] { QCoreApplication::processEvents(); });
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

  AttachChannel();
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
