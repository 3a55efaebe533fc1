// The running application as plug-ins and the application's own code see it. The
// backend implements it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/core/context.hpp"
#include "shell/core/event_bus.hpp"
#include "shell/core/launcher.hpp"
#include "shell/core/plugin.hpp"
#include "shell/core/result.hpp"
#include "shell/core/window.hpp"
#include "shell/core/window_handle.hpp"

namespace shell {

class App {
 public:
  virtual ~App() = default;

  virtual const Context& context() const = 0;
  virtual EventBus& events() = 0;
  virtual Plugin* plugin(std::string_view name) const = 0;
  virtual std::shared_ptr<MainDispatcher> dispatcher() const = 0;
  // The desktop's services for links and files; lives as long as the application.
  virtual Launcher& launcher() = 0;

  // Main thread only. Builds and shows the window with its web view.
  virtual Result<WindowHandle> create_window(const WindowDescription& description) = 0;

  // Ends the event loop; the process then exits with status 0.
  virtual void exit() = 0;

  // Main thread only. Tells the user something the application could not do, in its
  // windows (a bar over the page), until the user closes it.
  virtual void tell_user(const std::string& notice) = 0;

  template <class P>
  P* plugin_as(std::string_view name) const {
    return dynamic_cast<P*>(plugin(name));
  }
};

using SetupHook = std::function<Result<void>(App&)>;

}  // namespace shell
