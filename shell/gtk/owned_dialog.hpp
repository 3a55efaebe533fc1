// The one way the backend owns a dialog (or another top-level window of its own).
#pragma once

#include <gtk/gtk.h>

#include <utility>

#include "shell/glib/glib_ptr.hpp"

namespace shell::gtk {

// A dialog of ours: destroyed when this goes or takes another. The reference it holds
// keeps the dialog destroyable even once GTK has destroyed it with its parent window
// (destroying it again then does nothing).
class OwnedDialog {
 public:
  OwnedDialog() = default;
  explicit OwnedDialog(GtkWidget* dialog) { reset(dialog); }
  ~OwnedDialog() { reset(); }
  OwnedDialog(OwnedDialog&&) noexcept = default;
  OwnedDialog& operator=(OwnedDialog&& other) noexcept {
    if (this != &other) {
      reset();
      dialog_ = std::move(other.dialog_);
    }
    return *this;
  }
  OwnedDialog(const OwnedDialog&) = delete;
  OwnedDialog& operator=(const OwnedDialog&) = delete;

  // Destroys the dialog held, if any, and holds `dialog` (may be null) instead.
  void reset(GtkWidget* dialog = nullptr) {
    const glib::GObjectPtr<GtkWidget> held = std::move(dialog_);
    if (dialog != nullptr) dialog_ = glib::retain(dialog);
    if (held) gtk_widget_destroy(held.get());
  }

  GtkWidget* get() const { return dialog_.get(); }
  explicit operator bool() const { return static_cast<bool>(dialog_); }

 private:
  glib::GObjectPtr<GtkWidget> dialog_;
};

}  // namespace shell::gtk
