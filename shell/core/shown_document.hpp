// The document a view shows, as its main-frame loads go: which page may ask for
// permissions, show notifications or download. While a main-frame load is under way
// the view's address already names the load's target (a redirect's, too) while the
// document shown is still the one before it, so nothing asks for the page then.
#pragma once

#include <string>
#include <utility>

namespace shell {

class ShownDocument {
 public:
  void load_started() { loading_ = true; }
  void load_redirected() { loading_ = true; }
  // The load's document is shown now, at `uri`.
  void load_committed(std::string uri) {
    committed_ = std::move(uri);
    loading_ = false;
    other_frames_ = false;
  }
  void load_finished() { loading_ = false; }
  void load_failed() { loading_ = false; }
  // One of the document's frames got a document of another origin than the page's
  // own (the engine does not say which frame asks for what, so from then on the
  // document's own requests might be that frame's).
  void frame_of_other_origin() { other_frames_ = true; }

  // The address of the document shown (empty before the first one).
  const std::string& committed() const { return committed_; }
  // The page that may make a request of its own (ask, show a notification): the
  // document shown, none (empty) while a main-frame load is under way.
  std::string asking() const { return loading_ ? std::string() : committed_; }
  // Whether a frame of another origin has been in the document shown.
  bool holds_other_origins() const { return other_frames_; }

 private:
  std::string committed_;
  bool loading_ = false;
  bool other_frames_ = false;
};

}  // namespace shell
