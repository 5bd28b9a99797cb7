#include "ui/program.h"

#include <QApplication>

#include "app/version.h"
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
  window_ = std::make_unique<MainWindow>(*state_, *prompts_, texts_.get(), app::LaterFeatureHooks{},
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
