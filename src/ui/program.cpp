/*
 * Sets up the Qt side of a session and keeps it alive. The constructor builds the session, the Qt
 * prompts over its messages and the form texts, in that order. Start shows the splash, creates the
 * main window, the item dialog and the change report, and hands each to the session together with
 * the start-up front end. It then runs the window's start-up. Only after a start-up that did not
 * terminate are the request channel's prompts attached and the wait window and number pad made.
 * The destructor detaches every adapter from the session before the members that own them are
 * destroyed.
 */
#include "ui/program.h"

#include <QApplication>

#include "app/version.h"
#include "ui/catalog_panel.h"
#include "ui/change_report_window.h"
#include "ui/connection_error_dialog.h"
#include "ui/dialogs.h"
#include "ui/form_texts.h"
#include "ui/item_dialog.h"
#include "ui/main_window.h"
#include "ui/number_pad.h"
#include "ui/order_panel.h"
#include "ui/proxy_dialog.h"
#include "ui/qt_text.h"
#include "ui/qt_user_prompts.h"
#include "ui/splash.h"

namespace mirvo::ui {

// The window's side of the session's start-up: the splash, the timers, the form texts and the
// catalogue's widgets, each told when start-up has done its step.
class Program::WindowFrontEnd final : public app::StartupFrontEnd {
 public:
  // The splash is kept as a pointer so that SplashReleased can drop it while the reference members
  // stay bound for the whole life of the front end.
  WindowFrontEnd(MainWindow& window, FormTexts& texts, SplashWindow& splash)
      : window_(window), texts_(texts), splash_(&splash) {}
  // Start calls this after start-up and before it destroys the splash; from then on
  // ShowRoleOnSplash does nothing.
  void SplashReleased() { splash_ = nullptr; }

  void ShowRoleOnSplash(std::string_view role) override {
    if (splash_ == nullptr) return;
    splash_->setRoleText(ToQ(role));
    // Start-up runs without returning to the event loop, so events are processed here to repaint
    // the splash with the role. User input is excluded, so no click reaches a window that is not
    // ready yet.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  void SetTimerRunning(std::string_view name, bool run) override {
    window_.setTimerRunning(name, run);
  }
  // The result of Customise is ignored here, as it is in the other form preparers.
  void ApplySupplierForms() override { (void)texts_.Customise(&window_); }
  void TranslateWindow() override { texts_.Translate(&window_); }
  // Qt stacks override cursors, so every call with busy true needs a later call with false, or the
  // wait cursor stays.
  void PriceListLoading(bool busy) override {
    if (busy) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QApplication::restoreOverrideCursor();
    }
  }
  void ShowLoadStatus(std::string_view text) override { window_.catalogPanel()->showStatus(text); }
  // The catalogue panel hears of the new price list before the order panel binds to it.
  void PriceListLoaded() override {
    window_.catalogPanel()->priceListLoaded();
    window_.orderPanel()->bind();
  }
  void GroupTreeBuilt() override { window_.catalogPanel()->groupTreeBuilt(); }
  void FilterAndLegendReady() override { window_.catalogPanel()->filterAndLegendReady(); }
  void OpenConfigurationDialog() override { window_.openConfigurationDialog(); }

 private:
  MainWindow& window_;
  FormTexts& texts_;
  SplashWindow* splash_;
};

// The item dialog `TPridatF` as the order's actions see it: the dialog's context follows the
// configuration and the price list in force when it opens.
class Program::WindowItemDialog : public order::ItemEntryDialog {
 public:
  // context_ is declared before dialog_, so it is fully built from the session's tables, messages
  // and prompts before dialog_ receives it.
  WindowItemDialog(app::Session& session, QWidget* parent, FormTexts& texts)
      : session_(session),
        context_(session.catalog().tables(), session.messages(), session.prompts()),
        dialog_(parent, context_) {
    // texts is captured by reference. Program declares texts_ before item_dialog_, so the form
    // texts are destroyed after this dialog.
    dialog_.SetFormPreparer([&texts](QWidget* form) {
      texts.Translate(form);
      (void)texts.Customise(form);
    });
  }
  // The context is refilled from the session on each Show, so the dialog works with the
  // configuration and price list in force at that moment, not those at construction.
  std::optional<order::ItemEntry> Show(const order::ItemDialogRequest& request) override {
    session_.FillItemDialogContext(context_);
    return dialog_.Show(request);
  }

 private:
  app::Session& session_;
  order::ItemDialogContext context_;
  ItemDialogQt dialog_;
};

// Members are initialised in declaration order, so session_ already exists when prompts_ takes its
// messages and texts_ takes the session.
Program::Program(app::SessionOptions options)
    : session_(std::make_unique<app::Session>(std::move(options))),
      prompts_(std::make_unique<QtUserPrompts>(session_->messages())),
      texts_(std::make_unique<FormTexts>(*session_)) {
  // The session holds only a pointer to the prompts; the destructor clears it again.
  session_->AttachPrompts(prompts_.get());
  // Every box and window is translated from the language file when it is created.
  prompts_->SetFormTranslator([texts = texts_.get()](QWidget* form) { texts->Translate(form); });
}

Program::~Program() {
  // The session outlives the window and the dialogs it was given: it forgets them first.
  app::Session& session = *session_;
  // session_ is declared first and destroyed last. Without these resets it would keep pointers to
  // the front end, the dialogs and the prompts after they are gone.
  session.main().SetFrontEnd(nullptr);
  session.AttachItemDialog(nullptr);
  session.AttachChangeReport(nullptr);
  session.AttachPrompts(nullptr);
  session.channel().SetConnectionErrorPrompt(nullptr);
  session.channel().SetProxyPrompt(nullptr);
  session.channel().SetProcessEvents({});
}

// Runs only after a successful start-up. window_ must already exist, because open_settings
// captures its pointer.
void Program::AttachChannel() {
  channel::HttpsChannel& channel = session_->channel();
  ConnectionErrorDialog::Hooks hooks;
  hooks.browser_program = BrowserTestProgram(session_->supplier().Klient("ErrConnectIE"));
  hooks.program_folder = session_->folder().Root();
  hooks.open_settings = [window = window_.get()] { window->openConfigurationDialog(); };
  // Each call refreshes the channel's active server before normalising its URL, so the dialog
  // shows the server currently in use. The channel is captured by reference and belongs to the
  // session, which outlives the prompt.
  hooks.active_server = [&channel] {
    channel.RefreshActiveServer();
    return ToQ(channel.NormalizeServerUrl(channel.ActiveServer()));
  };
  connection_prompt_ = std::make_unique<QtConnectionErrorPrompt>(std::move(hooks));
  connection_prompt_->SetOwner(window_.get());
  proxy_prompt_ = std::make_unique<QtProxyPrompt>();
  proxy_prompt_->SetOwner(window_.get());
  // Both prompts get the same translator, which applies the language file to each dialog they
  // build.
  auto translate = [texts = texts_.get()](QWidget* form) { texts->Translate(form); };
  connection_prompt_->SetFormTranslator(translate);
  proxy_prompt_->SetFormTranslator(translate);
  channel.SetConnectionErrorPrompt(connection_prompt_.get());
  channel.SetProxyPrompt(proxy_prompt_.get());
  // Cancel buttons of the transfer dialogs must work while a request runs.
  channel.SetProcessEvents([] { QCoreApplication::processEvents(); });
}

bool Program::Start() {
  // The splash is shown and painted before the main window is constructed, so it is visible while
  // the window is being built.
  splash_ = std::make_unique<SplashWindow>(ToQ(session_->messages().LookupText("Version", "Verze")),
                                           ToQ(app::ProgramVersionText()));
  splash_->show();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  window_ = std::make_unique<MainWindow>(*session_, *prompts_);
  item_dialog_ = std::make_unique<WindowItemDialog>(*session_, window_.get(), *texts_);
  session_->AttachItemDialog(item_dialog_.get());
  // The change report of a revalidation, also of the one at start-up.
  change_report_ = std::make_unique<QtChangeReport>(window_.get(), *prompts_, session_->messages(),
                                                    [texts = texts_.get()](QWidget* form) {
                                                      texts->Translate(form);
                                                      (void)texts->Customise(form);
                                                    });
  session_->AttachChangeReport(change_report_.get());
  // The front end is attached before RunStartup, so each start-up step can reach the splash, the
  // timers and the catalogue widgets.
  front_end_ = std::make_unique<WindowFrontEnd>(*window_, *texts_, *splash_);
  session_->main().SetFrontEnd(front_end_.get());
  const app::StartupResult result = window_->RunStartup();
  // The role text is copied now because the splash is destroyed below in both outcomes.
  splash_role_text_ = FromQ(splash_->roleText());
  front_end_->SplashReleased();
  // On Terminate the main window stays created but hidden. No channel prompts, wait window or
  // number pad are made.
  if (result == app::StartupResult::Terminate) {
    splash_->hide();
    splash_.reset();
    return false;
  }

  AttachChannel();
  // Suppression is set before the wait window exists, so a suppressed wait window is never shown.
  prompts_->SetWaitSuppressed(session_->KlientFlag("ZakazCekaciForm"));
  texts_->Translate(&prompts_->EnsureWaitWindow());
  number_pad_ = std::make_unique<NumberPadWindow>();
  texts_->Translate(number_pad_.get());

  // The main window is shown, raised and activated before the splash is hidden, so no moment
  // passes with neither on screen.
  window_->show();
  window_->raise();
  window_->activateWindow();
  splash_->hide();
  splash_.reset();
  return true;
}

}  // namespace mirvo::ui
