// Owning references to WebKit's boxed types.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {

using ScriptDialogPtr = glib::GlibPtr<WebKitScriptDialog, webkit_script_dialog_unref>;
using UserScriptPtr = glib::GlibPtr<WebKitUserScript, webkit_user_script_unref>;
using SecurityOriginPtr = glib::GlibPtr<WebKitSecurityOrigin, webkit_security_origin_unref>;
using ScriptMessageReplyPtr =
    glib::GlibPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref>;
using SecurityOriginList = glib::GListOf<WebKitSecurityOrigin, webkit_security_origin_unref>;

// Takes a reference of its own on a dialog the caller only borrows, so the result can outlive the
// caller's and drops its reference when destroyed. A null dialog gives an empty pointer, and no
// reference call is made.
inline ScriptDialogPtr retain(WebKitScriptDialog* dialog) {
  return ScriptDialogPtr(dialog != nullptr ? webkit_script_dialog_ref(dialog) : nullptr);
}

}  // namespace shell::gtk
