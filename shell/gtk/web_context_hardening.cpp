#include "shell/gtk/web_context_hardening.hpp"

#include "shell/core/platform.hpp"
#include "shell/core/web_content_confinement.hpp"

namespace shell {
namespace gtk {
namespace {

// Where WebKitGTK runs its sandbox from: the paths are compiled into the library.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDbusProxy = "/usr/bin/xdg-dbus-proxy";

constexpr const char* kMediaRegistryVariable = "GST_REGISTRY";
constexpr const char* kShaderCacheVariable = "MESA_SHADER_CACHE_DIR";

const char* opt_out_value() { return g_getenv(std::string(kSandboxOptOutVariable).c_str()); }

}  // namespace

// WebKit itself meets a failure only when it launches the first web process, and then
// aborts the application with "Failed to fully launch dbus-proxy".
SandboxProbe::SandboxProbe() {
  done_ = true;
  // Nothing to find out: the user turned the sandbox off, or, inside Flatpak, WebKit
  // asks the portal for it instead.
  if (sandbox_opted_out(opt_out_value()) || g_file_test("/.flatpak-info", G_FILE_TEST_EXISTS)) {
    return;
  }
  for (const char* tool : {kBubblewrap, kDbusProxy}) {
    if (!g_file_test(tool, G_FILE_TEST_IS_EXECUTABLE)) {
      failure_ = std::string(tool) + " is not installed";
      return;
    }
  }
  // The D-Bus proxy WebKit starts in the same sandbox for each web process: run there
  // too, so that a proxy that cannot start stops the start here with this message,
  // never later in WebKit's own abort ("Failed to fully launch dbus-proxy").
  const char* argv[] = {kBubblewrap, "--unshare-all", "--die-with-parent", "--ro-bind", "/",
                        "/",         "--",          kDbusProxy,          "--version", nullptr};
  GError* raw_error = nullptr;
  // Keeping the descriptors lets GLib start it with posix_spawn instead of a fork,
  // which copies the whole process's page tables first: a few milliseconds at every
  // start. What it inherits goes no further than bwrap's `true`, which exits at once.
  process_.reset(g_subprocess_newv(
      argv,
      static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                                    G_SUBPROCESS_FLAGS_STDERR_PIPE | G_SUBPROCESS_FLAGS_INHERIT_FDS),
      &raw_error));
  const glib::GErrorPtr error(raw_error);
  if (!process_) {
    failure_ = std::string("bwrap could not run: ") + (error ? error->message : "");
    return;
  }
  done_ = false;
}

std::optional<std::string> SandboxProbe::failure() {
  if (done_) return failure_;
  done_ = true;
  char* raw_output = nullptr;
  GError* raw_error = nullptr;
  const bool waited = g_subprocess_communicate_utf8(process_.get(), nullptr, nullptr, nullptr,
                                                    &raw_output, &raw_error);
  const glib::GCharPtr output(raw_output);
  const glib::GErrorPtr error(raw_error);
  if (!waited) {
    failure_ = std::string("bwrap could not be waited for: ") + (error ? error->message : "");
  } else if (!g_subprocess_get_successful(process_.get())) {
    const std::string why = output ? g_strstrip(output.get()) : "";
    failure_ = why.empty() ? std::string("bwrap or xdg-dbus-proxy failed") : why;
  }
  process_.reset();
  return failure_;
}

Result<void> confine_web_content(WebKitWebContext* context, SandboxProbe& probe,
                                 const WebProcessCaches& caches) {
  const ConfinementPlan plan =
      plan_confinement(opt_out_value(), [&probe] { return probe.failure(); });
  switch (plan.confinement) {
    case Confinement::kRefused:
      return Error{plan.message};
    case Confinement::kUnconfinedOnRequest:
      g_printerr("%s\n", plan.message.c_str());
      break;
    case Confinement::kSandboxed:
      // No folder of the user's added: pages need none of the user's files, and
      // uploads are read by the file chooser in this process. Only the shaders' own
      // folder in the application's cache (WebKit binds the media registry's itself).
      webkit_web_context_set_sandbox_enabled(context, TRUE);
      if (g_strcmp0(g_getenv(kShaderCacheVariable), caches.shaders.c_str()) == 0) {
        webkit_web_context_add_path_to_sandbox(context, caches.shaders.c_str(), FALSE);
      }
      break;
  }
  // A certificate that cannot be trusted fails the load; held explicitly, not left to
  // the default.
  webkit_website_data_manager_set_tls_errors_policy(
      webkit_web_context_get_website_data_manager(context), WEBKIT_TLS_ERRORS_POLICY_FAIL);
  return success();
}

WebKitWebContext* new_bounded_web_context(WebKitWebsiteDataManager* manager) {
  const WebProcessMemory bound = web_process_memory(platform::usable_memory_bytes());
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, bound.limit_mib);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, bound.conservative_threshold);
  webkit_memory_pressure_settings_set_strict_threshold(settings, bound.strict_threshold);
  webkit_memory_pressure_settings_set_kill_threshold(settings, bound.kill_threshold);
  webkit_memory_pressure_settings_set_poll_interval(settings, bound.poll_seconds);
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager",
                                                  manager, "memory-pressure-settings", settings,
                                                  nullptr));
  webkit_memory_pressure_settings_free(settings);
  return context;
}

void harden_web_view(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  for (const WebSetting& setting : hardened_web_settings()) {
    g_object_set(settings, setting.property, setting.value ? TRUE : FALSE, nullptr);
  }
}

WebProcessCaches web_process_caches(const std::string& cache_dir) {
  const auto folder = [&cache_dir](const char* name) {
    const glib::GCharPtr path(g_build_filename(cache_dir.c_str(), name, nullptr));
    return std::string(path.get());
  };
  return {folder("gstreamer-1.0"), folder("shaders")};
}

void use_web_process_caches(const WebProcessCaches& caches) {
  if (g_getenv(kMediaRegistryVariable) == nullptr) {
    const glib::GCharPtr registry(
        g_build_filename(caches.media_registry.c_str(), "registry.bin", nullptr));
    g_setenv(kMediaRegistryVariable, registry.get(), TRUE);
  }
  g_setenv(kShaderCacheVariable, caches.shaders.c_str(), FALSE);
}

}  // namespace gtk
}  // namespace shell
