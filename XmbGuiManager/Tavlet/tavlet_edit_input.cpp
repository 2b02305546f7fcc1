// Edit box input: caret by mouse, wheel scrolling, keys by UTF-8 character,
// the clipboard program and an input-method console.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Tavlet/tavlet.h"
#include "Tavlet/tavlet_clipboard.h"
#include "Tavlet/tavlet_edition_record.h"
#include "TavletTheme/tavlet_theme_surface.h"
#include "util.h"

namespace {

using theme_surface::StringWidth;

// At least 1: the wheel and click rows divide by it.
int LineHeight(OBFont* font) { return std::max(theme_surface::FontHeight(font), 1); }

// The line that holds byte `pos`.
int LineOf(const TavletLineInfo& lines, int pos) {
    const int n = (int)lines.size();
    for (int i = 0; i < n; ++i) {
        if (lines[i].first <= pos && (i + 1 == n || lines[i + 1].first > pos)) return i;
    }
    return 0;
}

// n of the caret placement in `line` of a multi-line edit for pointer x:
// the caret goes to n - 1 (under m_drawMutex).
int FindInLine(CTavlet* t, int line, int x) {
    const TavletLineInfo& lines = *t->m_data.edit->lineInfo;
    const std::string& text = t->m_strName;
    const int len = (int)text.size();
    const int ml = CTavlet::ScaleX(t->m_data.edit->nMargins[0]);
    const int f = lines[line].first;
    const bool last = line + 1 == (int)lines.size();
    int n = f + 1;
    for (;; ++n) {
        // On a line with a successor the caret stops one byte before the next line's start. If the
        // next line starts at 5, a pointer far to the right gives n = 5 and caret 4, which still
        // belongs to this line. The last line instead lets n reach len + 1, so the caret can stand
        // after the final byte.
        if (!last && n >= lines[line + 1].first) break;
        if (last && n > len) break;
        // The comparison is strict, so a pointer exactly on a character's right edge goes past it.
        // With no margin or offset and characters 10 wide, x = 20 fails for widths 10 and 20,
        // stops at 30, and leaves the caret two characters into the line.
        if (x < ml + StringWidth(t->m_font, text.c_str() + f, n - f) + t->m_data.edit->nOffsetX) break;
    }
    return n;
}

// Length of the UTF-8 sequence at `p` within the `avail` bytes left.
int SequenceAt(const char* p, int avail) { return std::max(1, std::min(Utf8GetWordLength(p), avail)); }

// Inserts `bytes` at the caret, whole characters only, while the text stays
// within the limit; a character that would pass the limit ends the insert,
// and in the later edition so does one whose last bytes lie past `count`,
// while a stray continuation byte is left out.
// Returns the bytes inserted (under m_drawMutex).
int InsertAtCaret(CTavlet* t, const char* bytes, int count) {
    _tagSEditData* e = t->m_data.edit;
    int inserted = 0;
    for (int i = 0; i < count;) {
        if (kTavletEdition.insertsWholeCharacters) {
            if (Utf8GetWordLength(bytes + i) > count - i) break;
            // The tail of a character whose lead was not inserted.
            if (((BYTE)bytes[i] & 0xC0) == 0x80) {
                ++i;
                continue;
            }
        }
        const int seq = SequenceAt(bytes + i, count - i);
        // The limit counts bytes, and the sum is taken in 64 bits so that it cannot wrap. With
        // nMax 10 and 8 bytes present, a three-byte character stops the insert, and a shorter one
        // behind it is not tried.
        if ((unsigned long long)t->m_strName.size() + seq > e->nMax) break;
        t->m_strName.insert((size_t)e->nSel, bytes + i, (size_t)seq);
        // The caret moves along with each character, so the next one lands behind it and the input
        // keeps its order.
        e->nSel += seq;
        inserted += seq;
        i += seq;
    }
    return inserted;
}

void RestartBlink(CTavlet* t) {
    std::lock_guard<std::recursive_mutex> lock(t->m_drawMutex);
    t->m_data.edit->nState = 7;
    t->m_data.edit->bShowSel = TRUE;
}

void NotifyChange(CTavlet* t) {
    // ParentRef hands over a reference that must be released here. The callers have closed their
    // own lock scopes by now, so the parent's handler does not run inside them.
    if (ITavlet* parent = t->ParentRef()) {
        parent->Notify(ETavletNotify_EditChange, t->m_id, (DWORD_PTR)t->Self());
        parent->Release();
    }
}

// What follows every change of the text by a key, a paste or the console.
void Changed(CTavlet* t) {
    // The line info is refreshed before the scroll step because the byte offsets of the old lines
    // no longer fit the text. The parent is told last, when text, caret and lines agree again.
    RestartBlink(t);
    t->EditGetLineInfo();
    t->EditEnsureSelVisible();
    t->Redraw(nullptr, TRUE);
    NotifyChange(t);
}

bool Typable(BYTE c, bool digitsOnly, bool multiLine) {
    if (c >= '0' && c <= '9') return true;
    // Return is tested before the digits check, so a multi-line digits box still accepts line
    // breaks.
    if (c == 13) return multiLine;
    // Bytes from 128 up are parts of multi-byte characters, which arrive whole in an
    // EInputCode_Unicode record.
    if (digitsOnly || c >= 128) return false;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ') return true;
    // (strchr finds the terminator too.)
    if (c == 0) return kTavletEdition.typesZeroByte;
    return std::strchr(kTavletEdition.typablePunctuation, c) != nullptr;
}

// The console's composed text at the caret; its GetResultString result.
HRESULT TakeConsoleText(CTavlet* t, ITavletInputMethodConsole* console) {
    int length = 0;
    // The first call passes no buffer and asks for the length; its result is the one returned,
    // even after the second call has filled the buffer.
    HRESULT result = console->GetResultString(nullptr, &length);
    if (length <= 0) return result;
    std::vector<char> buffer((size_t)length + 1, 0);
    console->GetResultString(buffer.data(), &length);
    // The second call may change `length`, so the scan is bounded by both that value and the
    // buffer, whose extra zero byte stays outside the count.
    const int used = (int)strnlen(buffer.data(), std::min((size_t)std::max(length, 0), buffer.size() - 1));
    {
        std::lock_guard<std::recursive_mutex> lock(t->m_drawMutex);
        InsertAtCaret(t, buffer.data(), used);
    }
    Changed(t);
    return result;
}

// The modifier byte must equal Control exactly; a record with any other value there does not
// match.
bool IsControl(const char* record, char key) { return record[0] == key && (BYTE)record[1] == EInputModifier_Control; }

// Up, Down, Page Up and Page Down in a multi-line edit.
HRESULT MoveLine(CTavlet* t, BYTE code, HRESULT result) {
    _tagSEditData* e = t->m_data.edit;
    int from, to;
    {
        std::lock_guard<std::recursive_mutex> lock(t->m_drawMutex);
        const TavletLineInfo& lines = *e->lineInfo;
        if (lines.empty()) return result;
        const int lastLine = (int)lines.size() - 1;
        from = LineOf(lines, e->nSel);
        // The caret's pixel column is carried over to the target line. It includes the left margin
        // because FindInLine measures from there too.
        const int caretX =
            StringWidth(t->m_font, t->m_strName.c_str() + lines[from].first, e->nSel - lines[from].first) +
            CTavlet::ScaleX(e->nMargins[0]);
        to = from;
        if (code == EInputCode_Up && from > 0) to = from - 1;
        else if (code == EInputCode_PageUp && from > 0) to = std::max(from - e->nVisibleLines, 0);
        else if (code == EInputCode_Down && from < lastLine) to = from + 1;
        else if (code == EInputCode_PageDown && from < lastLine) to = std::min(from + e->nVisibleLines, lastLine);
        e->nSel = std::max(FindInLine(t, to, caretX) - 1, 0);
    }
    RestartBlink(t);
    HRESULT scrolled = t->EditEnsureSelVisible();
    // On S_FALSE the repaint is done here, and just when the line changed. On S_OK no further
    // Redraw is issued, and other answers leave the caller's result standing.
    if (scrolled == S_FALSE && to != from) {
        t->Redraw(nullptr, TRUE);
        return S_OK;
    }
    if (scrolled == S_OK) return S_OK;
    return result;
}

}  // namespace

// S_OK is returned when the wheel sets a new scroll position. A click answers S_FALSE even if it
// moved the caret.
HRESULT CTavlet::EditProcessMouse(const SOBIPMouseEvent* ev) {
    if (m_class != ETavletClass_Edit || !ev) return S_FALSE;
    _tagSEditData* e = m_data.edit;
    if (ev->type == EInputCode_Wheel) {
        const int lines = (int)e->lineInfo->size();
        if (lines <= e->nVisibleLines || !e->scroll) return S_FALSE;
        if (ev->wheel < 0 && e->nFirst >= 1) {
            e->scroll->SetScrollPos(std::max(e->nFirst - 3, 0), FALSE);
            return S_OK;
        }
        // The first visible line never goes beyond the one that fills the box. With 20 lines and 8
        // visible that is 12, so a step of three from 11 ends at 12.
        if (ev->wheel > 0 && e->nFirst < lines - e->nVisibleLines) {
            e->scroll->SetScrollPos(std::min(e->nFirst + 3, lines - e->nVisibleLines), FALSE);
            return S_OK;
        }
        return S_FALSE;
    }
    if (ev->type != EInputCode_Click) return S_FALSE;

    bool moved = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        const int len = (int)m_strName.size();
        const int ml = ScaleX(e->nMargins[0]);
        const char* text = m_strName.c_str();
        int n;
        if (HasStyle(ETavletEditStyle_MultiLine)) {
            const TavletLineInfo& lines = *e->lineInfo;
            // With a line height of 16, nFirst 5 and y = 40, the row is 5 + 2 = 7. A pointer above
            // the box can make the sum negative, hence the clamp.
            const int line = std::max(e->nFirst + ev->y / LineHeight(m_font), 0);
            // A click below the last line puts the caret at the end of the text; this branch also
            // keeps an empty table from being indexed.
            n = line >= (int)lines.size() ? len + 1 : FindInLine(this, line, ev->x);
        } else if (HasStyle(ETavletEditStyle_Password)) {
            // Password text is measured in stars. With stars 8 wide, margin 4 and no offset, x =
            // 21 passes 12 and 20 but not 28, so the caret becomes 2.
            const int w1 = StringWidth(m_font, "*", 1);
            n = 1;
            while (n <= len && w1 * n + ml + e->nOffsetX <= ev->x) ++n;
        } else {
            n = 1;
            while (n <= len && !(ev->x < ml + StringWidth(m_font, text, n) + e->nOffsetX)) ++n;
        }
        const int caret = std::max(n - 1, 0);
        if (caret != e->nSel) {
            e->nSel = caret;
            e->nState = 7;
            e->bShowSel = HasStyle(ETavletStyle_NeedFocus) ? TRUE : FALSE;
            moved = true;
        }
    }
    if (moved) Redraw(nullptr, TRUE);
    return S_FALSE;
}

// The order of the steps matters: console, caret keys, copy and cut, then the read-only check, so
// a read-only box can still be navigated and copied from. `current` is the answer for a key that
// nothing here handles.
HRESULT CTavlet::EditProcessKey(const char* record, HRESULT current) {
    if (m_class != ETavletClass_Edit || !record) return current;
    const BYTE code = (BYTE)record[0];
    HRESULT result = current;
    // EditKeyToConsole overwrites `result` even when it does not take the key, so the later steps
    // start from the console's answer.
    if (IsPlainEdit() && code != EInputCode_Release && EditKeyToConsole(record, &result)) return result;
    if (EditMoveCaret(code, &result)) return result;
    if (IsControl(record, 'c') || IsControl(record, 'x')) {
        // A password never leaves the box, so cut does not empty it either.
        if (HasStyle(ETavletEditStyle_Password)) return result;
        // The text is emptied after the clipboard has accepted it, so a failed copy loses nothing.
        if (TavletClipboardCopy(m_strName) && record[0] == 'x' && !HasStyle(ETavletEditStyle_ReadOnly)) SetName("");
        return result;
    }
    if (HasStyle(ETavletEditStyle_ReadOnly)) return result;
    return EditChangeText(record);
}

// True when the input-method console took the key; `result` says what it
// (or its absence) answered.
bool CTavlet::EditKeyToConsole(const char* record, HRESULT* result) {
    IUnknown* unk = LookupRef(Domain_InputMethodConsole, IID_ITavletInputMethodConsole);
    if (!unk) {
        *result = kTavletEdition.noConsoleKey;
        return false;
    }
    ITavletInputMethodConsole* console = static_cast<ITavletInputMethodConsole*>(unk);
    const HRESULT hr = console->ProcessKey(record);
    // Any success code except S_FALSE counts as taken. The composed text is fetched before the
    // console reference is released below.
    const bool taken = !(hr == S_FALSE || hr < 0);
    *result = taken ? TakeConsoleText(this, console) : hr;
    console->Release();
    return taken;
}

// The caret keys; true when the key was one of them.
bool CTavlet::EditMoveCaret(BYTE code, HRESULT* result) {
    _tagSEditData* e = m_data.edit;
    const int len = (int)m_strName.size();
    const int caret = e->nSel;
    switch (code) {
    case EInputCode_Left:
    case EInputCode_Right: {
        const bool left = code == EInputCode_Left;
        // At either end the key still counts as a caret key, but the result and the display stay
        // as they were.
        if (left ? caret <= 0 : caret >= len) return true;
        {
            std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
            e->nSel = left ? Utf8GetPreviousIndex(m_strName.c_str(), caret)
                           : caret + SequenceAt(m_strName.c_str() + caret, len - caret);
        }
        RestartBlink(this);
        EditEnsureSelVisible();
        Redraw(nullptr, TRUE);
        *result = S_OK;
        return true;
    }
    case EInputCode_Up:
    case EInputCode_Down:
    case EInputCode_PageUp:
    case EInputCode_PageDown:
        // In a single-line edit these keys are swallowed without effect and do not get as far as
        // EditChangeText.
        if (HasStyle(ETavletEditStyle_MultiLine)) *result = MoveLine(this, code, *result);
        return true;
    default:
        return false;
    }
}

// The keys that change the text: deletion, paste, typed characters.
HRESULT CTavlet::EditChangeText(const char* record) {
    _tagSEditData* e = m_data.edit;
    const BYTE code = (BYTE)record[0];
    const int len = (int)m_strName.size();
    const int caret = e->nSel;
    HRESULT result = S_FALSE;
    if (code == EInputCode_Backspace) {
        if (caret <= 0) return result;
        {
            std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
            const int p = Utf8GetPreviousIndex(m_strName.c_str(), caret);
            // The guard keeps the erase length positive; cast to size_t, a negative one would
            // erase to the end of the text.
            if (p < caret) {
                m_strName.erase((size_t)p, (size_t)(caret - p));
                e->nSel = p;
            }
        }
        Changed(this);
        return S_OK;
    }
    if (code == EInputCode_Delete) {
        if (caret < 0 || caret > len) return result;
        {
            std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
            if (caret < len) m_strName.erase((size_t)caret, (size_t)SequenceAt(m_strName.c_str() + caret, len - caret));
        }
        // Delete leaves the caret index unchanged, so the scroll step of Changed is left out here.
        RestartBlink(this);
        EditGetLineInfo();
        Redraw(nullptr, TRUE);
        NotifyChange(this);
        return S_OK;
    }
    // Control+V has to be tested before Typable, which would accept the plain 'v'.
    if (IsControl(record, 'v')) {
        std::string pasted;
        if (!TavletClipboardPaste(&pasted)) return result;
        const bool digitsOnly = HasStyle(ETavletEditStyle_Digits) != 0;
        {
            std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
            // Each piece is a copy, so the digits filter can edit it. A piece cut short by the
            // limit does not stop the following ones from being tried.
            for (std::string piece : PastePieces(pasted)) {
                if (digitsOnly)
                    piece.erase(std::remove_if(piece.begin(), piece.end(), [](char c) { return c < '0' || c > '9'; }),
                                piece.end());
                InsertAtCaret(this, piece.data(), (int)piece.size());
            }
        }
        Changed(this);
        return result;
    }
    if (Typable(code, HasStyle(ETavletEditStyle_Digits) != 0, HasStyle(ETavletEditStyle_MultiLine) != 0)) {
        // Return arrives as 13 but is stored as a line feed.
        const char c = code == 13 ? '\n' : (char)code;
        int inserted;
        {
            std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
            inserted = InsertAtCaret(this, &c, 1);
        }
        // When the limit refuses the character, nothing is redrawn and the parent is not notified.
        if (inserted) Changed(this);
        return kTavletEdition.typedKeysReachParent ? result : S_OK;
    }
    if (code == EInputCode_Unicode && !HasStyle(ETavletEditStyle_Digits)) {
        const char* bytes = record + 1;
        // The character's bytes follow the code byte; the scan ends at a zero byte or at the
        // record's end.
        const int count = (int)strnlen(bytes, OB_INPUT_RECORD_MAX_SIZE - 1);
        {
            std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
            InsertAtCaret(this, bytes, count);
        }
        Changed(this);
        return result;
    }
    return result;
}
