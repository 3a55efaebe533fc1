/*
 * Keeps a box of rows in step with the map handed to show(): rows whose id is missing are removed,
 * new ids get a row built, and then every listed row has its figures updated. A click on Cancel
 * only passes the id to the callback; the row stays until a later show() comes without it.
 */
#include "shell/gtk/download_bar.hpp"

#include <utility>

#include "shell/core/translate.hpp"

namespace shell::gtk {

DownloadBar::DownloadBar(Cancel cancel)
    : cancel_(std::move(cancel)), box_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)) {
  // Otherwise a gtk_widget_show_all on the window would reveal the empty bar.
  gtk_widget_set_no_show_all(box_, TRUE);  // shown while something runs
  gtk_widget_set_name(box_, "download-bar");
}

void DownloadBar::show(const std::map<DownloadProgress::Id, DownloadProgress::Row>& rows) {
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (rows.contains(it->first)) {
      ++it;
      continue;
    }
    // The row's connection goes before its button.
    GtkWidget* box = it->second->box;
    // `box` was copied out because erasing frees the Row; erase also gives the next position, so
    // the loop stays valid.
    it = rows_.erase(it);
    gtk_widget_destroy(box);
  }
  for (const auto& [id, shown] : rows) {
    // A new id gets an empty pointer here, which is the sign that its widgets have yet to be
    // built.
    auto& row = rows_[id];
    if (!row) {
      row = std::make_unique<Row>();
      row->owner = this;
      row->id = id;
      row->box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
      gtk_container_set_border_width(GTK_CONTAINER(row->box), 4);
      row->name = gtk_label_new(shown.name.c_str());
      gtk_label_set_ellipsize(GTK_LABEL(row->name), PANGO_ELLIPSIZE_MIDDLE);
      gtk_label_set_max_width_chars(GTK_LABEL(row->name), 40);
      row->fraction = gtk_progress_bar_new();
      gtk_widget_set_valign(row->fraction, GTK_ALIGN_CENTER);
      row->received = gtk_label_new("");
      row->left = gtk_label_new("");
      GtkWidget* cancel = gtk_button_new_with_mnemonic(tr("_Cancel"));
      gtk_widget_set_tooltip_text(cancel, tr("Stop this download and remove what has come of it"));
      // The Row lives on the heap, so its address stays good as signal data while the map changes.
      row->clicked = glib::connect_signal(GTK_BUTTON(cancel), "clicked", on_cancel, row.get());
      gtk_box_pack_start(GTK_BOX(row->box), row->name, FALSE, FALSE, 0);
      gtk_box_pack_start(GTK_BOX(row->box), row->fraction, TRUE, TRUE, 0);
      gtk_box_pack_start(GTK_BOX(row->box), row->received, FALSE, FALSE, 0);
      gtk_box_pack_start(GTK_BOX(row->box), row->left, FALSE, FALSE, 0);
      gtk_box_pack_end(GTK_BOX(row->box), cancel, FALSE, FALSE, 0);
      gtk_box_pack_start(GTK_BOX(box_), row->box, FALSE, FALSE, 0);
      gtk_widget_show_all(row->box);
    }
    gtk_label_set_text(GTK_LABEL(row->received), shown.received.c_str());
    gtk_label_set_text(GTK_LABEL(row->left), shown.left ? shown.left->c_str() : "");
    // A negative fraction stands for an unknown share: 0.25 fills a quarter of the bar, -1 moves
    // the pulse one step per call of show().
    if (shown.fraction >= 0) {
      gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(row->fraction), shown.fraction);
    } else {
      gtk_progress_bar_pulse(GTK_PROGRESS_BAR(row->fraction));
    }
  }
  gtk_widget_set_visible(box_, rows.empty() ? FALSE : TRUE);
}

void DownloadBar::on_cancel(GtkButton*, Row* row) {
  // The owner may drop the row (and this handler's connection) while it cancels.
  const DownloadProgress::Id id = row->id;
  // Copied like the id, so that nothing of `row` is read once the callback has begun.
  DownloadBar* owner = row->owner;
  if (owner->cancel_) owner->cancel_(id);
}

}  // namespace shell::gtk
