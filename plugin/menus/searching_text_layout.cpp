/*
 * Keeps the wait dialog's state under one mutex between the browser thread, which shows and hides
 * the text, and the gallery, which polls and draws it. A show, hide or cancel sets m_changed, and
 * the next update reports it and clears it.
 */
#include "searching_text_layout.h"

#include "page/lumera_js_object.h"
#include "page/lumera_page_events.h"
#include "web/lumera_utils.h"

namespace Orbilan {
namespace Npapi {

SearchingTextLayout::SearchingTextLayout() { pthread_mutex_init(&m_lock, nullptr); }

SearchingTextLayout::~SearchingTextLayout() { pthread_mutex_destroy(&m_lock); }

bool SearchingTextLayout::update(double) {
  MutexLock lock(&m_lock);
  const bool changed = m_changed;
  m_changed = false;
  return changed;
}

void SearchingTextLayout::cancelActionPerformed() {
  {
    // The lock ends with this block, before the page is told, so the event is not raised while the
    // mutex is held.
    MutexLock lock(&m_lock);
    m_visible = false;
    m_changed = true;
  }
  // The pointer is read once, so the test and the call use the same page even if
  // setScriptableObject changes it in between.
  if (LumeraJSObject* page = m_page) {
    page->Async_LumeraCB_onCancelSearching(new CAsync_LumeraCB_onCancelSearching(page));
  }
}

const std::string& SearchingTextLayout::getText() {
  MutexLock lock(&m_lock);
  return m_text;
}

const orbilan::gallery::Color& SearchingTextLayout::getTextColor() {
  MutexLock lock(&m_lock);
  return m_colour;
}

bool SearchingTextLayout::isVisible() {
  MutexLock lock(&m_lock);
  return m_visible;
}

double SearchingTextLayout::getFontSize() {
  MutexLock lock(&m_lock);
  return m_fontSize;
}

bool SearchingTextLayout::isProgressBarVisible() {
  MutexLock lock(&m_lock);
  return m_progressBarVisible;
}

// Leaves m_progressBarVisible as it was; only the other overload sets it.
void SearchingTextLayout::showSearchingText(const std::string& text,
                                            const orbilan::gallery::Color& colour,
                                            double fontSize) {
  MutexLock lock(&m_lock);
  m_text = text;
  m_colour = colour;
  m_fontSize = fontSize;
  m_visible = true;
  m_changed = true;
}

void SearchingTextLayout::showSearchingText(const std::string& text, bool progressBarVisible) {
  {
    // This lock must be released before the call below, which takes the same non-recursive mutex.
    // The flag is set first, so it is in place when m_changed announces the new text.
    MutexLock lock(&m_lock);
    m_progressBarVisible = progressBarVisible;
  }
  showSearchingText(text, orbilan::gallery::Color(255, 255, 255, 255), 24.0);
}

// Text, colour and size stay stored; only the visibility changes.
void SearchingTextLayout::hideSearchingText() {
  MutexLock lock(&m_lock);
  m_visible = false;
  m_changed = true;
}

}  // namespace Npapi
}  // namespace Orbilan
