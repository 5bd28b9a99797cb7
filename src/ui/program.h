// The program entry without main(): the session over the program folder, then the splash
// `TLogo`, the main window `TMainF` with its start-up, the wait window `TWait` and the number pad
// `TCiselnikTablet`, in the order the program has always created them, and the adapters that give
// the session its dialogs. Tests start the program through this class on a prepared folder.
#pragma once

#include <memory>
#include <string>

#include "app/session.h"

namespace mirvo::ui {

class FormTexts;
class MainWindow;
class QtConnectionErrorPrompt;
class QtProxyPrompt;
class NumberPadWindow;
class QtChangeReport;
class QtUserPrompts;
class SplashWindow;

class Program {
 public:
  explicit Program(app::SessionOptions options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Shows the splash, creates the main window and runs its start-up, creates the wait window and
  // the number pad, shows the main window and releases the splash. False when start-up ended the
  // program (the access password was refused): nothing is shown then.
  bool Start();

  app::Session& session() { return *session_; }
  QtUserPrompts& prompts() { return *prompts_; }
  MainWindow* window() { return window_.get(); }
  NumberPadWindow* numberPad() { return number_pad_.get(); }
  catalog::CatalogSession& catalog() { return session_->catalog(); }
  // What the splash's role label `DemoL` showed when the splash was released.
  const std::string& splashRoleText() const { return splash_role_text_; }

 private:
  class WindowFrontEnd;
  class WindowItemDialog;
  // Gives the request channel its dialogs and lets the window run during transfers.
  void AttachChannel();

  // The session outlives every widget that shows its parts.
  std::unique_ptr<app::Session> session_;
  std::unique_ptr<QtUserPrompts> prompts_;
  std::unique_ptr<FormTexts> texts_;
  std::unique_ptr<SplashWindow> splash_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<WindowFrontEnd> front_end_;
  std::unique_ptr<WindowItemDialog> item_dialog_;
  std::unique_ptr<QtChangeReport> change_report_;
  std::unique_ptr<NumberPadWindow> number_pad_;
  std::unique_ptr<QtConnectionErrorPrompt> connection_prompt_;
  std::unique_ptr<QtProxyPrompt> proxy_prompt_;
  std::string splash_role_text_;
};

}  // namespace mirvo::ui
