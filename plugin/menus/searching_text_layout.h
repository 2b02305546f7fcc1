// What the gallery's wait dialog shows: a line of text, its colour and
// size, whether the progress light turns; closing the dialog tells the page.
#pragma once

#include <pthread.h>

#include <atomic>
#include <string>

#include "interfaces/WaitDialogModel.h"
#include "model/Color.h"

namespace Orbilan {
namespace Npapi {

class LumeraJSObject;

class SearchingTextLayout : public orbilan::gallery::WaitDialogModel {
 public:
  SearchingTextLayout();
  virtual ~SearchingTextLayout();
  SearchingTextLayout(const SearchingTextLayout&) = delete;
  SearchingTextLayout& operator=(const SearchingTextLayout&) = delete;

  // Gallery's threads.
  bool update(double elapsedSeconds) override;
  void cancelActionPerformed() override;
  // The panel copies the text while it draws.
  const std::string& getText() override;
  const orbilan::gallery::Color& getTextColor() override;
  int getTextWeight() override { return 500; }
  bool isVisible() override;
  double getFontSize() override;
  double getProgress() override { return -1.0; }
  bool isInSearchMode() override { return true; }
  bool isProgressBarVisible() override;

  // Browser thread.
  void showSearchingText(const std::string& text, const orbilan::gallery::Color& colour,
                         double fontSize);
  // White text at size 24.
  void showSearchingText(const std::string& text, bool progressBarVisible);
  void hideSearchingText();
  void setScriptableObject(LumeraJSObject* page) { m_page = page; }

 private:
  pthread_mutex_t m_lock;
  bool m_changed = false;
  std::string m_text;
  orbilan::gallery::Color m_colour{255, 255, 255, 255};
  bool m_visible = false;
  double m_fontSize = 16.0;
  std::atomic<LumeraJSObject*> m_page{nullptr};
  bool m_progressBarVisible = true;
};

}  // namespace Npapi
}  // namespace Orbilan
