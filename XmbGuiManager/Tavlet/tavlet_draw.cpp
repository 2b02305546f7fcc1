// Widget animation and drawing: Move, Clock, Draw, Redraw, the text layout of
// the text kinds and the placement of tool tips.
#include <cstring>

#include "TavletTheme.h"
#include "Tavlet/tavlet.h"
#include "Tavlet/tavlet_desktop_link.h"
#include "Tavlet/tavlet_edition_record.h"
#include "TavletTheme/tavlet_theme_surface.h"
#include "Tavlet/tavlet_util.h"
#include "util.h"

namespace {

using theme_surface::GetClip;
using theme_surface::SetClip;
namespace ts = theme_surface;

// Text anchored at its top-left, top-centre or top-right corner.
constexpr DWORD kTopLeft = ts::kTextTop;
constexpr DWORD kTopCenter = ts::kTextTop | ts::kTextCenter;
constexpr DWORD kTopRight = ts::kTextTop | ts::kTextRight;

void ClipTo(OBSurface* s, int x, int y, int w, int h) {
    const OBRect clip{x, y, w, h};
    SetClip(s, &clip);
}

// Narrows a clip so that it starts at `left`.
void ClipLeftAt(OBRect& clip, int left) {
    // The right edge stays where it was: a clip at x 0 with width 100 and `left` 10 becomes x 10
    // with width 90.
    if (clip.x < left) {
        clip.w -= left - clip.x;
        clip.x = left;
    }
}

using theme_surface::FontHeight;
using theme_surface::StringWidth;

}  // namespace

// ---- Move and Clock ----------------------------------------------------------

HRESULT CTavlet::Move(int x, int y, float scale, int alpha, BOOL bImmediately) {
    // Without bImmediately only the targets are stored, and each Clock then eases the live values
    // towards them until they match.
    if (!bImmediately) {
        m_destX = x;
        m_destY = y;
        m_destScale = scale;
        m_destAlpha = alpha;
        m_bMoving = TRUE;
        return S_OK;
    }
    // The old alpha and rectangle have to be read before the fields change, so that the place the
    // widget leaves is repainted along with the place it moves to.
    const int oldAlpha = m_alpha;
    OBRect before{0, 0, 0, 0};
    const bool hadRect = IsVisible() && oldAlpha != 0;
    if (hadRect) GetRect(&before);
    {
        // Draw takes the same lock, so it can't see a half-made move. Setting each target equal to
        // its live value and clearing m_bMoving ends a running animation; otherwise the next Clock
        // would pull the widget back towards the old target.
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        m_bMoving = FALSE;
        m_x = x;
        m_destX = x;
        m_y = y;
        m_destY = y;
        m_scale = scale;
        m_destScale = scale;
        m_alpha = alpha;
        m_destAlpha = alpha;
    }
    // A widget that was opaque and becomes fully transparent must still be repainted once to
    // vanish. Only one that is transparent both before and after can be skipped.
    if (IsVisible() && (oldAlpha != 0 || alpha != 0)) {
        OBRect after;
        GetRect(&after);
        InvalidatePlacement(hadRect ? TavletUnionRect(before, after) : after);
    }
    return S_OK;
}

namespace {

// Takes 45 percent of the distance, cut towards zero, but at least one unit, so that an integer
// value does arrive. A distance of 10 shrinks to 6, 4, 3, 2, 1 and 0; without the minimum it would
// stick at 2, where 0.9 is cut to 0.
int EaseStep(int d) {
    int s = (int)(d * 0.45);
    if (s != 0) return s;
    return d >= 1 ? 1 : (d < 0 ? -1 : 0);
}

}  // namespace

HRESULT CTavlet::Clock() {
    if (IsDestroyed()) return S_FALSE;

    // Children are clocked before the widget's own step and whether or not it is moving or
    // visible, so their animations don't depend on the parent's.
    ForEachChildObject([](IOBGraphicObject* child) { child->Clock(); });

    if (m_bMoving) {
        const int dx = m_destX - m_x, dy = m_destY - m_y, da = m_destAlpha - m_alpha;
        const float ds = m_destScale - m_scale;
        // Arrival is noticed on the tick after the last step, so that step has already been
        // invalidated and nothing more needs repainting here.
        if (dx == 0 && dy == 0 && da == 0 && ds == 0.0f) {
            m_bMoving = FALSE;
        } else {
            const int alphaBefore = m_alpha;
            OBRect before{0, 0, 0, 0};
            const bool hadRect = IsVisible() && (alphaBefore != 0 || da != 0);
            if (hadRect) GetRect(&before);
            {
                std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
                m_x = m_x + EaseStep(dx);
                m_y = m_y + EaseStep(dy);
                m_alpha = m_alpha + EaseStep(da);
                // Adding a fraction of the gap would only approach the target, so within 0.001 the
                // scale is set to it exactly. The comparison of ds with 0.0f above relies on this
                // to end the animation.
                if (ds > 0.001f || ds < -0.001f) m_scale = m_scale + ds * 0.45f;
                else m_scale = m_destScale.load();
            }
            if (IsVisible() && (alphaBefore != 0 || m_alpha != 0)) {
                OBRect after;
                GetRect(&after);
                InvalidatePlacement(hadRect ? TavletUnionRect(before, after) : after);
            }
        }
    }

    if (m_class == ETavletClass_Edit && HasStyle(ETavletStyle_Focused) && !HasStyle(ETavletStyle_Disabled)) {
        bool toggled = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
            // Here nState is a countdown for the blinking caret: from 7 it takes seven ticks to
            // reach 0, and the eighth flips bShowSel and starts again.
            _tagSEditData* e = m_data.edit;
            if (e->nState > 0) {
                --e->nState;
            } else {
                e->nState = 7;
                e->bShowSel = !e->bShowSel;
                toggled = true;
            }
        }
        // Called after the block has dropped the lock, because Redraw does its invalidation
        // outside m_drawMutex and a lock still held here would cover that too.
        if (toggled) Redraw(nullptr, TRUE);
    }

    if (m_class == ETavletClass_Anime && m_data.anime->state == 1) {
        bool changed = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
            _tagSAnimeData* a = m_data.anime;
            const int count = (int)a->frames->size();
            if (count > 0) {
                // progress counts ticks, and dividing it by interval gives the frame. With
                // interval 3 and 4 frames it runs from 0 to 11 and wraps at 12, and a redraw
                // follows only on each third tick, when the frame changes. interval must be above
                // zero.
                const int before = a->progress / a->interval;
                a->progress = (a->progress + 1) % (a->interval * count);
                changed = a->progress / a->interval != before;
            }
        }
        if (changed) Redraw(nullptr, TRUE);
    }

    // The owner's callback runs last, after the widget has taken its step, and its result becomes
    // the result of Clock.
    if (HasCallback()) return CallCallback(ETavletMessage_Clock, 0, 0);
    return S_OK;
}

// ---- Draw --------------------------------------------------------------------

HRESULT CTavlet::Draw(OBSurface* surface, const OBRect*) {
    // Draw only copies the picture that Redraw has prepared in m_surface. A change to text, colour
    // or state therefore shows only after a Redraw.
    if (!surface || !IsVisible() || m_alpha == 0) return S_FALSE;
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    if (!m_surface) return S_FALSE;
    const float scale = m_scale;
    // m_scale applies to the size but not to the position, so a scaled widget grows from its
    // top-left corner: width 100 at scale 1.5 is drawn ScaleX(150) wide from the same x.
    OBRect dest{ScaleX(m_x), ScaleY(m_y), ScaleX(m_w * scale), ScaleY(m_h * scale)};
    ts::SetBlittingFlags(surface, ts::kBlitBlendAlpha | ts::kBlitBlendColourAlpha | ts::kBlitSourcePremultColour);
    // The widget's alpha goes in as the colour's alpha of the blit, so a fade needs no Redraw of
    // m_surface.
    ts::SetColour(surface, 0, 0, 0, (BYTE)m_alpha.load());
    if (kTavletEdition.blendOnDraw) ts::BlendSourceOver(surface);
    ts::StretchBlit(surface, m_surface, &dest);
    return S_OK;
}

// ---- Redraw ------------------------------------------------------------------

namespace {

struct ImagePos {
    int x = 0;
    int y = 0;
};

// A null surface counts as 0 by 0, so the placement sums for buttons and scroll bars work without
// a picture.
void SurfaceSize(OBSurface* s, int* w, int* h) {
    *w = 0;
    *h = 0;
    if (s) ts::GetSize(s, w, h);
}

// The widget pixel of a client point's origin: the scaled borders, less
// a view's scaled view point (under m_drawMutex).
void ClientOrigin(CTavlet* t, int* x, int* y) {
    *x = CTavlet::ScaleX(t->m_rgnBorder.left);
    *y = CTavlet::ScaleY(t->m_rgnBorder.top);
    t->SubtractViewPoint(x, y);
}


}  // namespace

// Draws into `sub` every child with the child style but `except`, leaving
// out those wholly outside `clip` (they would draw nothing).
void CTavlet::DrawChildObjects(OBSurface* sub, const OBRect& clip, IOBGraphicObject* except1,
                               IOBGraphicObject* except2) {
    ForEachChildObject([&](IOBGraphicObject* child) {
        if (child == except1 || child == except2) return;
        OBRect at{0, 0, 0, 0};
        child->GetRect(&at);
        // Both rectangles are relative to the corner of the client area; RedrawClient has already
        // moved the clip there by taking off the borders.
        if (TavletIntersectRect(at, clip).w > 0) child->Draw(sub, nullptr);
    });
}

HRESULT CTavlet::Redraw(const OBRect* pRect, BOOL bClientOnly) {
    int cx, cy;  // where a client rectangle starts
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        // The origin is taken once and used for both the clip and the later invalidation, so the
        // two agree even if the view point moves in between.
        ClientOrigin(this, &cx, &cy);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        // While the block count is above zero, the widget is destroyed or it has no surface,
        // nothing is drawn and nothing is invalidated; the caller gets the edition's nothingDrawn
        // result.
        if (IsDestroyed() || m_nBlockDraw > 0 || !m_surface) return kTavletEdition.nothingDrawn;
        // The order is the stacking order: the background wipes what the clip lets through, then
        // come frame, picture, texts, client area and, on top, the active frame. The clip set here
        // stays in force for the following steps until it is removed at the end, so a step that
        // narrows it must put it back.
        RedrawBackground(pRect, bClientOnly, cx, cy);
        ITavletTheme* theme = ThemeRef();
        const DWORD style = m_style, state = m_state;
        if (theme && (style & ETavletStyle_Frame)) theme->DrawFrame(m_surface, m_class, style, state);
        RedrawStateImage(state);
        RedrawTexts(theme, style, state);
        RedrawClient(pRect);
        if (theme && !(style & ETavletStyle_NoActiveFrame) && (style & (ETavletStyle_Focused | ETavletStyle_Selected)))
            theme->DrawActiveFrame(m_surface, m_class, style);
        SetClip(m_surface, nullptr);
        TavletRelease(theme);
    }
    // Runs after the lock is released, and only for a visible widget; a hidden one still has its
    // surface brought up to date.
    if (IsVisible()) InvalidateRedrawn(pRect, bClientOnly, cx, cy);
    return S_OK;
}

// The clip of a partial redraw, then the background colour.
void CTavlet::RedrawBackground(const OBRect* pRect, BOOL bClientOnly, int cx, int cy) {
    OBSurface* s = m_surface;
    if (pRect) {
        int x = pRect->x, y = pRect->y;
        // A client rectangle is moved by the client origin to become widget pixels. With borders
        // of 8 and 20 pixels and a view scrolled down by 30, a rectangle at 5, 5 starts at 13, -5.
        if (bClientOnly) {
            x += cx;
            y += cy;
        }
        ClipTo(s, x, y, pRect->w, pRect->h);
    } else {
        SetClip(s, nullptr);
    }
    ts::ClearTo(s, m_colorBg[0], m_colorBg[1], m_colorBg[2], m_colorBg[3]);
}

// The kind's picture for the widget's state.
void CTavlet::RedrawStateImage(DWORD state) {
    OBSurface* s = m_surface;
    const int bl = ScaleX(m_rgnBorder.left), bt = ScaleY(m_rgnBorder.top);
    // The theme's frame was drawn on the same surface just before and may have left other
    // settings, so flags, colour and blending are set again for the pictures.
    ts::SetBlittingFlags(s, ts::kBlitBlendAlpha);
    ts::SetColour(s, 255, 255, 255, 255);
    ts::BlendSourceOver(s);

    ImagePos ip;
    OBRect client;
    GetClientRect(&client);
    switch (m_class) {
    case ETavletClass_Scroll:
        // Draws the progress fill at once and returns the thumb's place in ip. The thumb itself is
        // the state picture blitted at the end of this method, and so lies over the fill.
        ScrollDrawPictures(&ip.x, &ip.y);
        break;
    case ETavletClass_Anime: {
        _tagSAnimeData* a = m_data.anime;
        if (!a->frames->empty()) {
            size_t index = (size_t)(a->progress / a->interval);
            // If the frame list has become shorter, progress can point past its end until Clock
            // wraps it; no frame is drawn then.
            if (index < a->frames->size()) ts::Blit(s, (*a->frames)[index], 0, 0);
        }
        break;
    }
    case ETavletClass_Button: {
        // One picture, the first that exists, is measured for the centring in every state, so
        // pictures of equal size don't jump when the state changes. A client 100 wide, a picture
        // 40 wide and a left border of 8 give x = 30 + 8 = 38.
        OBSurface* first =
            m_surfaceBgNormal ? m_surfaceBgNormal : (m_surfaceBgDown ? m_surfaceBgDown : m_surfaceBgHover);
        int iw, ih;
        SurfaceSize(first, &iw, &ih);
        ip.x = (client.w - iw) / 2 + bl;
        ip.y = (client.h - ih) / 2 + bt;
        break;
    }
    default:
        break;
    }

    OBSurface* image = nullptr;
    const bool hovered = (state & ETavletState_Hovered) != 0, pressed = (state & ETavletState_Pressed) != 0;
    if (m_class == ETavletClass_DropList) {
        // While its list is showing, a drop list keeps the down picture whatever the pointer does,
        // falling back to the hover and then the normal picture. With the list hidden it follows
        // pressed and hovered.
        DWORD listStyle = 0;
        if (m_data.droplist->lb) m_data.droplist->lb->GetStyle(&listStyle);
        if (listStyle & ETavletStyle_Visible)
            image = m_surfaceBgDown ? m_surfaceBgDown : (m_surfaceBgHover ? m_surfaceBgHover : m_surfaceBgNormal);
        else if (m_surfaceBgDown && pressed) image = m_surfaceBgDown;
        else if (m_surfaceBgHover && hovered) image = m_surfaceBgHover;
        else image = m_surfaceBgNormal;
    } else if (!((state & ETavletState_CheckMask) && CheckedImage(hovered, &image))) {
        // Reached when the widget isn't checked or CheckedImage returns false. Pressed wins over
        // hovered, and a missing picture falls through to the next choice and at last to the
        // normal one.
        if (m_surfaceBgDown && pressed) image = m_surfaceBgDown;
        else if (m_surfaceBgHover && hovered) image = m_surfaceBgHover;
        else image = m_surfaceBgNormal;
    }
    if (image) ts::Blit(s, image, ip.x, ip.y);
}

// The name as the theme draws it, then the kind's own text.
void CTavlet::RedrawTexts(ITavletTheme* theme, DWORD style, DWORD state) {
    OBSurface* s = m_surface;
    // The text methods below draw with these flags and this colour. The list box sets them again
    // itself, since theme frames or owner callbacks come between its rows.
    ts::SetDrawingFlags(s, ts::kDrawBlend);
    ts::SetColour(s, m_color[0], m_color[1], m_color[2], m_color[3]);
    if (theme && !m_strName.empty()) DrawName(theme, style, state);

    switch (m_class) {
    case ETavletClass_Edit:
        EditDrawText();
        break;
    case ETavletClass_Static:
    case ETavletClass_Button:
        StaticDrawLines();
        break;
    case ETavletClass_ListBox:
        ListBoxDrawRows(theme);
        break;
    case ETavletClass_DropList:
        DropListDrawText();
        break;
    default:
        break;
    }
}

// The client area: the owner's drawing and the children, or a kind's own.
void CTavlet::RedrawClient(const OBRect* pRect) {
    OBSurface* s = m_surface;
    const int bl = ScaleX(m_rgnBorder.left), bt = ScaleY(m_rgnBorder.top);
    bool hasChildren;
    {
        // The children's lock covers only this look at the list and isn't held by this block while
        // the owner's callback and the children draw.
        std::lock_guard<std::recursive_mutex> childLock(m_childrenMutex);
        hasChildren = !m_vxChildren.empty();
    }
    // A kind that draws its own client area ends here: neither the owner's draw callback nor the
    // children are handled by the code below.
    if (DrawOtherKindClient()) return;
    if (HasCallback() || hasChildren) {
        OBRect subRect{bl, bt, ScaleX(m_w - m_rgnBorder.left - m_rgnBorder.right),
                             ScaleY(m_h - m_rgnBorder.top - m_rgnBorder.bottom)};
        // The sub surface puts 0, 0 at the corner of the client area, so owner and children draw
        // without knowing the borders. When the borders leave no room there is no sub surface and
        // the callback isn't called.
        OBSurface* sub = subRect.w > 0 && subRect.h > 0 ? ts::SubSurface(s, subRect) : nullptr;
        if (sub) {
            OBRect subClip{0, 0, subRect.w, subRect.h};
            if (pRect) {
                // The clip of a partial redraw is in widget pixels and must be carried over to the
                // sub surface: x 13 with a left border of 8 becomes 5. Without this the owner and
                // children would draw outside the part that was cleared.
                subClip = GetClip(s);
                subClip.x -= bl;
                subClip.y -= bt;
                SetClip(sub, &subClip);
            }
            // The owner draws first, so the children lie on top. The surface is released just
            // below, so without a reference of its own the callback may use it only during the
            // call.
            CallCallback(ETavletMessage_Draw, (DWORD_PTR)sub, 0);
            DrawChildObjects(sub, subClip);
            ts::Release(sub);
        }
    }
}

// Where the redrawn pixels lie in the widget's placement.
void CTavlet::InvalidateRedrawn(const OBRect* pRect, BOOL bClientOnly, int cx, int cy) {
    OBRect rc;
    if (pRect) {
        const float scale = m_scale;
        int x = pRect->x, y = pRect->y;
        if (bClientOnly) {
            x += cx;
            y += cy;
        }
        // Follows the mapping in Draw: the offset inside the widget is scaled, the widget's
        // position isn't. At scale 0.5 a rectangle at x 40 starts 20 pixels right of ScaleX(m_x).
        rc.x = (int)(x * scale) + ScaleX(m_x);
        rc.y = (int)(y * scale) + ScaleY(m_y);
        rc.w = (int)(pRect->w * scale);
        rc.h = (int)(pRect->h * scale);
    } else {
        GetRect(&rc);
    }
    InvalidatePlacement(rc);
}

// Progress fill and thumb position of a scroll bar (under m_drawMutex).
void CTavlet::ScrollDrawPictures(int* ix, int* iy) {
    OBSurface* s = m_surface;
    _tagSScrollData* sc = m_data.scroll;
    int tw, th;
    SurfaceSize(m_surfaceBgNormal, &tw, &th);
    const int W = ScaleX(m_w), H = ScaleY(m_h);
    const int range = sc->nMax - sc->nMin;
    if (sc->faceProgFull) {
        int iw, ih;
        SurfaceSize(sc->faceProgFull, &iw, &ih);
        OBRect client;
        GetClientRect(&client);
        OBRect src{0, 0, iw, ih};
        // Where the fill starts at the client origin, an inverted one still
        // does at its length from the widget's edge.
        const bool inside = kTavletEdition.progressFromClientOrigin;
        OBRect dst{inside ? ScaleX(m_rgnBorder.left) : 0, inside ? ScaleY(m_rgnBorder.top) : 0, client.w, client.h};
        const bool horizontal = !sc->bVirtical;
        const int len = horizontal ? W : H;
        const int t = horizontal ? tw : th;
        const int isz = horizontal ? iw : ih;
        // An empty range (nMax == nMin) fills up to the thumb's centre at the start.
        const int p = range != 0 ? (len - t) * (sc->nPos - sc->nMin) / range + sc->nOffsetPixel + t / 2 : t / 2;
        // These pointers pick the axis along which the bar runs, so that the cutting below is
        // written once for horizontal and vertical bars.
        int* srcStart = horizontal ? &src.x : &src.y;
        int* srcLen = horizontal ? &src.w : &src.h;
        int* dstStart = horizontal ? &dst.x : &dst.y;
        int* dstLen = horizontal ? &dst.w : &dst.h;
        // p is the thumb's centre and cut the matching place in the picture. With len 200, t 20,
        // range 100, nPos 50 above nMin and no offset, p is 180 * 50 / 100 + 10 = 100, and a
        // picture 400 long is cut at 400 * 100 / 200 = 200.
        const int cut = len > 0 ? isz * p / len : 0;
        // An inverted fill covers the part behind the thumb instead of the part before it. Without
        // bProgStretch only the matching part of the picture is used; with it the whole picture is
        // squeezed into the filled part.
        if (sc->bProgInvert) {
            if (!sc->bProgStretch) {
                *srcStart = cut;
                *srcLen -= cut;
            }
            *dstStart = p;
            *dstLen -= p;
        } else {
            if (!sc->bProgStretch) *srcLen = cut;
            *dstLen = p;
        }
        // Near the ends of the range the cut can leave nothing of the picture or the target, and
        // an inverted length can even fall below zero; such a fill is skipped.
        if (src.w > 0 && src.h > 0 && dst.w > 0 && dst.h > 0) ts::StretchBlit(s, sc->faceProgFull, &dst, &src);
    }
    // The product comes before the division because nPos / range alone would be cut to 0. With W
    // 200, tw 20 and a position 25 into a range of 100 the thumb is at 180 * 25 / 100 = 45. With
    // an empty range the caller's 0, 0 stays.
    if (m_surfaceBgNormal && range > 0) {
        if (sc->bVirtical) {
            *iy = (H - th) * (sc->nPos - sc->nMin) / range + sc->nOffsetPixel;
            *ix = (W - tw) / 2;
        } else {
            *ix = (W - tw) * (sc->nPos - sc->nMin) / range + sc->nOffsetPixel;
            *iy = (H - th) / 2;
        }
    }
}

namespace {

// A line as drawn: `bytes` bytes from `text`.
struct TextRun {
    // Not owned and not ended by a zero at `bytes`: it points into the widget's name or into the
    // shortened copy, and both must outlive the run unchanged.
    const char* text;
    int bytes;
};

// Removes a whole UTF-8 character, first the trailing bytes of the form 10xxxxxx and then the lead
// byte. From 61 C3 A9 it takes A9 and C3 and leaves 61; taking one byte would leave a broken
// character.
void DropLastCharacter(std::string& s) {
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (!s.empty()) s.pop_back();
}

// The lines of a static text; the last one drawn runs to the end of the
// text. With the ellipsis style only the lines that the client height holds
// are drawn, and when the rest of the text from the last one's start is
// wider than the client, that line is cut to end in "..." (kept in *cut).
std::vector<TextRun> StaticRuns(const std::string& text, const TavletLineInfo& lines, OBFont* font,
                                const OBRect& client, int fh, bool ellipsis, std::string* cut) {
    std::vector<TextRun> runs;
    int n = (int)lines.size();
    bool cutShort = false;
    if (ellipsis && n * fh > client.h) {
        // Only whole lines count: five lines of height 20 in a client 50 high leave n = 2. When
        // not even one line fits, n is 0 and no text is drawn.
        n = fh > 0 ? client.h / fh : 0;
        cutShort = true;
    }
    if (n <= 0) return runs;
    for (int i = 0; i + 1 < n; ++i) runs.push_back({text.c_str() + lines[i].first, lines[i].second});
    const int start = lines[n - 1].first;
    const int rest = (int)text.size() - start;
    if (cutShort && StringWidth(font, text.c_str() + start, rest) > client.w) {
        *cut = text.substr(start);
        const int dots = StringWidth(font, "...", 3);
        // The text is already known to be too wide, so a character goes before the first
        // measurement. The loop also stops when nothing is left, and then the dots stand alone
        // even if they are wider than the client.
        do {
            DropLastCharacter(*cut);
        } while (!cut->empty() && StringWidth(font, cut->c_str(), (int)cut->size()) + dots > client.w);
        *cut += "...";
        // The pointer is taken only after the dots are appended, because the append may move the
        // string's buffer.
        runs.push_back({cut->c_str(), (int)cut->size()});
    } else {
        runs.push_back({text.c_str() + start, rest});
    }
    return runs;
}

}  // namespace

// Text lines of a static text or button (under m_drawMutex).
void CTavlet::StaticDrawLines() {
    OBSurface* s = m_surface;
    OBFont* font = m_font;
    if (!font || !m_data.stat || !m_data.stat->lineInfo) return;
    ts::SetFont(s, font);
    OBRect client;
    GetClientRect(&client);
    const int bx = ScaleX(m_rgnBorder.left), by = ScaleY(m_rgnBorder.top);
    const int fh = FontHeight(font);
    // The pairs are byte offsets and lengths into m_strName, so the line information must be
    // rebuilt after a change of name, font or client width, before the next drawing.
    const TavletLineInfo& lines = *m_data.stat->lineInfo;
    const DWORD style = m_style;
    std::vector<TextRun> runs;
    std::string cut;
    if (m_class == ETavletClass_Static && kTavletEdition.staticLastLineToEnd)
        runs = StaticRuns(m_strName, lines, font, client, fh,
                          kTavletEdition.staticEllipsis && (style & ETavletStaticStyle_Ellipsis), &cut);
    else
        for (const auto& line : lines) runs.push_back({m_strName.c_str() + line.first, line.second});
    const int n = (int)runs.size();
    int y0, x;
    DWORD anchor;
    bool underline;
    if (m_class == ETavletClass_Static) {
        // A block of three lines of height 20 in a client 100 high starts (100 - 60) / 2 = 20
        // below the top border. A block taller than the client gets a negative offset and runs
        // over on both sides.
        if (style & ETavletStaticStyle_VCenter) y0 = by + (client.h - fh * n) / 2;
        else if (style & ETavletStaticStyle_Bottom) y0 = by + client.h - fh * n;
        else y0 = by;
        if (style & ETavletStaticStyle_Center) {
            // x is the anchor of the text, not its left edge: the middle, right or left of each
            // line according to `anchor`, so that lines of different width line up.
            x = bx + client.w / 2;
            anchor = kTopCenter;
        } else if (style & ETavletStaticStyle_Right) {
            x = bx + client.w;
            anchor = kTopRight;
        } else {
            x = bx;
            anchor = kTopLeft;
        }
        underline = (style & ETavletStaticStyle_Underline) != 0;
    } else {
        // With no alignment style a button's text is centred both ways, where a static text starts
        // at the top left.
        if (style & ETavletButtonStyle_Top) y0 = by;
        else if (style & ETavletButtonStyle_Bottom) y0 = by + client.h - fh * n;
        else y0 = by + (client.h - fh * n) / 2;
        if (style & ETavletButtonStyle_Left) {
            x = bx;
            anchor = kTopLeft;
        } else if (style & ETavletButtonStyle_Right) {
            x = bx + client.w;
            anchor = kTopRight;
        } else {
            x = bx + client.w / 2;
            anchor = kTopCenter;
        }
        underline = (style & ETavletButtonStyle_Underline) != 0 ||
                    ((style & ETavletButtonStyle_HoverUnderline) && HasState(ETavletState_Hovered));
    }
    for (int i = 0; i < n; ++i) {
        const TextRun& run = runs[i];
        const int y = y0 + fh * i;
        if (run.bytes > 0) ts::DrawString(s, run.text, run.bytes, x, y, anchor);
        if (underline) {
            // A tenth of the font height, rounded: height 24 gives 2 pixels. Below a height of 5
            // it comes to 0 and no underline is drawn.
            const int t = (int)(fh * 0.1 + 0.5);
            const int lw = StringWidth(font, run.text, run.bytes);
            // FillRectangle needs the left edge, so the anchor is turned back into one by the
            // line's width, or half of it when centred.
            int ux = x;
            if (anchor == kTopRight) ux = x - lw;
            else if (anchor == kTopCenter) ux = x - lw / 2;
            if (lw > 0 && t > 0) ts::FillRectangle(s, ux, y + fh - t, lw, t);
        }
    }
}

// Rows of a list box (under m_drawMutex).
void CTavlet::ListBoxDrawRows(ITavletTheme* theme) {
    OBSurface* s = m_surface;
    _tagSListBoxData* lb = m_data.listbox;
    if (!lb) return;
    OBRect client;
    GetClientRect(&client);
    const int bx = ScaleX(m_rgnBorder.left), by = ScaleY(m_rgnBorder.top);
    const DWORD style = m_style;
    // Unless the style rules out a scroll bar, a strip of 24 units at the right is kept clear for
    // it, and rows, frames and clip all end before it.
    const int sb = (style & ETavletListBoxStyle_NoScroll) ? 0 : ScaleX(24);
    if (m_font) ts::SetFont(s, m_font);
    // The clip is restored at the end because the later steps of Redraw still need the one of the
    // partial redraw; RedrawClient reads it back from the surface.
    const OBRect saved = GetClip(s);
    OBRect narrowed = saved;
    ClipRightAt(narrowed, bx + client.w - sb);
    ClipBottomAt(narrowed, by + client.h);
    SetClip(s, &narrowed);

    const int count = (int)lb->vxItems->size();
    const int ih = lb->nItemHeight;
    if (style & ETavletListBoxStyle_OwnerDraw) {
        // The <= draws one row more than nVisibleCount, so that a row only partly in view at the
        // bottom appears too. With nVisibleCount 3 these are four rows, and the clip cuts off what
        // lies below the client.
        for (int i = 0; i <= lb->nVisibleCount && lb->nFirst + i < count; ++i) {
            // Set again for each row, since the callback for the row before may have changed the
            // surface's colour.
            ts::SetColour(s, m_color[0], m_color[1], m_color[2], m_color[3]);
            const int idx = lb->nFirst + i;
            STavletListBoxDrawItem item;
            item.nIdx = idx;
            item.rcItem = OBRect{bx, by + ih * i, client.w - sb, ih};
            item.state = idx == lb->nHot ? EODState_Hot : 0;
            // Hovered and focused describe the widget as a whole and are reported only with the
            // selected row; the row marked hot is told by EODState_Hot.
            if (idx == lb->nSel) {
                item.state |= EODState_Selected;
                if (HasState(ETavletState_Hovered)) item.state |= EODState_Hovered;
                if (HasStyle(ETavletStyle_Focused)) item.state |= EODState_Focused;
            }
            item.dwData = (*lb->vxItemData)[idx];
            CallCallback(ETavletMessage_DrawItem, (DWORD_PTR)s, (DWORD_PTR)&item);
        }
    } else {
        bool selDrawn = false;
        // The upper bound includes the partly visible row, as in the loops that draw rows. With
        // the hover-focus style the selection shows only while the widget is hovered.
        if (theme && count > 0 && lb->nFirst <= lb->nSel && lb->nSel <= lb->nFirst + lb->nVisibleCount &&
            (!(style & ETavletStyle_HoverFocus) || HasState(ETavletState_Hovered))) {
            theme->DrawSelectionFrame(s, bx, by + (lb->nSel - lb->nFirst) * ih, client.w - sb, ih);
            selDrawn = true;
        }
        // A row gets one frame at most: the hot frame is left out when the selection frame was
        // just drawn on the same row, but drawn if that one was suppressed.
        if (theme && !(selDrawn && lb->nHot == lb->nSel) && count > 0 && lb->nFirst <= lb->nHot &&
            lb->nHot <= lb->nFirst + lb->nVisibleCount)
            theme->DrawHotFrame(s, bx, by + (lb->nHot - lb->nFirst) * ih, client.w - sb, ih);
        ts::SetDrawingFlags(s, ts::kDrawBlend);
        ts::SetColour(s, m_color[0], m_color[1], m_color[2], m_color[3]);
        if (m_font) {
            for (int i = 0; i <= lb->nVisibleCount && lb->nFirst + i < count; ++i) {
                const std::string& row = (*lb->vxItems)[lb->nFirst + i];
                ts::DrawString(s, row.c_str(), (int)row.size(), bx + ScaleX(lb->nItemMargins[0]),
                               by + ih * i + ScaleY(lb->nItemMargins[1]), kTopLeft);
            }
        }
    }
    SetClip(s, &saved);
}

// Selected row of a drop list (under m_drawMutex).
void CTavlet::DropListDrawText() {
    OBSurface* s = m_surface;
    _tagSDropListData* dl = m_data.droplist;
    if (!dl || !dl->lb || !m_font || dl->nSel < 0) return;
    int count = 0;
    dl->lb->GetCount(&count);
    // The selection is kept apart from the list and can be out of step with it, so an index past
    // the list's end draws nothing.
    if (dl->nSel >= count) return;
    const char* text = nullptr;
    if (FAILED(dl->lb->GetString(dl->nSel, &text)) || !text) return;
    ts::SetFont(s, m_font);
    // Centred on the full widget height, borders included, in both editions; only the horizontal
    // start and the clip differ.
    const int ty = (ScaleY(m_h) - FontHeight(m_font)) / 2;
    if (!kTavletEdition.dropListTextInClient) {
        ts::DrawString(s, text, ScaleX(10), ty, kTopLeft);
        return;
    }
    // Inside the client rectangle, from its left border.
    const int bl = ScaleX(m_rgnBorder.left), bt = ScaleY(m_rgnBorder.top);
    OBRect client;
    GetClientRect(&client);
    const OBRect saved = GetClip(s);
    // Cutting with the clip already set, rather than replacing it, keeps a partial redraw within
    // its own rectangle.
    const OBRect inside = TavletIntersectRect(saved, OBRect{bl, bt, client.w, client.h});
    SetClip(s, &inside);
    ts::DrawString(s, text, bl + ScaleX(10), ty, kTopLeft);
    SetClip(s, &saved);
}

// ---- images and colours ------------------------------------------------------

HRESULT CTavlet::SetStateImages(OBSurface* base, OBSurface* down, OBSurface* hover) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        // The new pictures are retained before the old ones are released. When the same surface is
        // passed in again, the other order could drop its last reference and leave a dead pointer.
        theme_surface::Retain(base);
        theme_surface::Retain(down);
        theme_surface::Retain(hover);
        theme_surface::Clear(m_surfaceBgNormal);
        theme_surface::Clear(m_surfaceBgDown);
        theme_surface::Clear(m_surfaceBgHover);
        m_surfaceBgNormal = base;
        m_surfaceBgDown = down;
        m_surfaceBgHover = hover;
    }
    Redraw(nullptr, TRUE);
    return S_OK;
}

namespace {

HRESULT SetColorBytes(CTavlet* t, BYTE* target, BYTE r, BYTE g, BYTE b, BYTE a) {
    {
        std::lock_guard<std::recursive_mutex> lock(t->m_drawMutex);
        // An unchanged colour returns S_FALSE and saves the redraw, so callers may set colours
        // repeatedly at little cost.
        if (target[0] == r && target[1] == g && target[2] == b && target[3] == a) return S_FALSE;
        target[0] = r;
        target[1] = g;
        target[2] = b;
        target[3] = a;
    }
    t->Redraw(nullptr, TRUE);
    return S_OK;
}

HRESULT GetColorBytes(CTavlet* t, const BYTE* source, BYTE* r, BYTE* g, BYTE* b, BYTE* a) {
    // The lock makes the four bytes belong to one colour even while SetColorBytes runs on another
    // thread. Null pointers are passed over, so a caller can ask for single parts.
    std::lock_guard<std::recursive_mutex> lock(t->m_drawMutex);
    if (r) *r = source[0];
    if (g) *g = source[1];
    if (b) *b = source[2];
    if (a) *a = source[3];
    return S_OK;
}

}  // namespace

HRESULT CTavlet::SetTextColor(BYTE r, BYTE g, BYTE b, BYTE a) { return SetColorBytes(this, m_color, r, g, b, a); }
HRESULT CTavlet::GetTextColor(BYTE* r, BYTE* g, BYTE* b, BYTE* a) { return GetColorBytes(this, m_color, r, g, b, a); }
HRESULT CTavlet::SetBgColor(BYTE r, BYTE g, BYTE b, BYTE a) { return SetColorBytes(this, m_colorBg, r, g, b, a); }
HRESULT CTavlet::GetBgColor(BYTE* r, BYTE* g, BYTE* b, BYTE* a) {
    return GetColorBytes(this, m_colorBg, r, g, b, a);
}

// ---- tool tips ---------------------------------------------------------------

HRESULT CTavlet::SetToolTips(const char* pszTips) {
    m_strTips = pszTips ? pszTips : "";
    // A tip already on show is replaced at once; an empty or null text makes ShowTips hide it.
    if (HasState(ETavletState_Hovered)) ShowTips();
    return S_OK;
}

HRESULT CTavlet::ShowTips() {
    if (!TavletToolTipsAvailable(this)) return S_FALSE;
    // A moving widget shows no tip, because the tip's place is worked out once here and wouldn't
    // follow.
    if (m_strTips.empty() || m_bMoving) {
        TavletToolTipsSet(this, nullptr, 0, 0, 0);
        return S_OK;
    }
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ClientToScreen(0, 0, &x1, &y1);
    ClientToScreen(ScaleX(m_w), ScaleY(m_h), &x2, &y2);
    DWORD flags = 0;
    int x, y;
    // The tip normally hangs on the widget's left edge, but on its right edge when the left one
    // lies in the last 5 percent of the screen, that is beyond 950 of 1000 pixels. Likewise it
    // goes below the widget when the top edge is in the first 10 percent, where there is little
    // room above.
    if (x1 > 0.95 * SCREEN_WIDTH) {
        x = x2;
        flags |= ETavletTip_Right;
    } else {
        x = x1;
        flags |= ETavletTip_Left;
    }
    if (y1 < 0.1 * SCREEN_HEIGHT) {
        y = y2;
        flags |= ETavletTip_Below;
    } else {
        y = y1;
        flags |= ETavletTip_Above;
    }
    // The corners are in screen pixels, while the tool tips are given unscaled units, hence the
    // conversion back.
    TavletToolTipsSet(this, m_strTips.c_str(), UnscaleX(x), UnscaleY(y), flags);
    return S_OK;
}

// ---- line information --------------------------------------------------------

HRESULT CTavlet::GetLineInfo(int width, TavletLineInfo* lines) {
    if (!lines) return E_INVALIDARG;
    // Fills in pairs of byte offset and byte length, in text order, and leaves at least one pair
    // whenever it returns S_OK.
    lines->clear();
    const char* text = m_strName.c_str();
    const int total = (int)m_strName.size();
    OBFont* font = m_font;
    if (!font) {
        // Without a font nothing can be measured: the whole text is one line.
        lines->emplace_back(0, total);
        return S_OK;
    }
    int pos = 0;
    while (pos < total) {
        int lineWidth = 0, length = 0;
        const char* next = nullptr;
        if (!ts::StringBreak(font, text + pos, width, &lineWidth, &length, &next)) {
            lines->emplace_back(pos, total - pos);
            break;
        }
        // Newer DirectFB breaks a word that is wider than the line inside
        // the word; the line rule keeps such a word and the rest on one line.
        const bool midWord = next && next > text + pos && !std::strchr("\r\n ", next[-1]) && *next != ' ' &&
                             *next != '\n' && *next != '\r';
        // If no character fits, or the break falls inside a word, the remaining text becomes one
        // last line that may be wider than `width`.
        if (length == 0 || midWord) {
            lines->emplace_back(pos, total - pos);
            break;
        }
        int bytes = 0;
        // StringBreak's length counts characters, while the pairs hold bytes, so each character's
        // byte length is added up: three characters of which one takes two bytes make 4.
        for (int c = 0; c < length && pos + bytes < total; ++c) bytes += Utf8GetWordLength(text + pos + bytes);
        if (pos + bytes > total) bytes = total - pos;
        while (bytes > 0 && std::strchr("\r\n ", text[pos + bytes - 1])) --bytes;
        // Trailing spaces and line ends are left out of the pair, but the next line starts at
        // `next`, so pairs can have gaps between them: "ab cd" broken before "cd" gives 0, 2 and
        // 3, 2.
        lines->emplace_back(pos, bytes);
        if (!next) break;
        const int nextPos = (int)(next - text);
        if (nextPos <= pos) break;  // no progress: stop rather than loop
        pos = nextPos;
    }
    // An empty text still gets one empty line, so that a multi-line edit box has a line on which
    // to draw its caret.
    if (lines->empty()) lines->emplace_back(0, 0);
    return S_OK;
}

HRESULT CTavlet::StaticGetLineInfo() {
    if (kTavletEdition.lineInfoForTextsOnly && m_class != ETavletClass_Static && m_class != ETavletClass_Button)
        return E_FAIL;
    if (!m_data.stat || !m_data.stat->lineInfo) return E_FAIL;
    OBRect client;
    GetClientRect(&client);
    std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
    return GetLineInfo(client.w, m_data.stat->lineInfo);
}

HRESULT CTavlet::EditGetLineInfo() {
    _tagSEditData* e = m_data.edit;
    if (!e || !e->lineInfo) return E_FAIL;
    OBRect client;
    GetClientRect(&client);
    int lines, visible;
    {
        std::lock_guard<std::recursive_mutex> lock(m_drawMutex);
        // The 24 units of the scroll bar are taken off even while it is hidden. Otherwise showing
        // the bar would narrow the text, change the breaks and so change whether the bar is
        // needed.
        GetLineInfo(client.w - ScaleX(e->nMargins[0]) - ScaleX(e->nMargins[1]) - ScaleX(24), e->lineInfo);
        lines = (int)e->lineInfo->size();
        visible = e->nVisibleLines;
    }
    if (!e->scroll) return S_OK;
    if (HasStyle(ETavletEditStyle_MultiLine) && lines > visible) {
        // The range is the number of lines that can be scrolled away: 12 lines with 5 visible give
        // 0 to 7 and a fullness of 5 / 12.
        e->scroll->SetScrollRange(0, lines - visible);
        e->scroll->SetFullness((float)visible / (float)lines);
        e->scroll->Show(EShowTavlet_Show);
    } else {
        e->scroll->Show(EShowTavlet_Hide);
    }
    return S_OK;
}

// Text and caret of an edit box (under m_drawMutex).
HRESULT CTavlet::EditDrawText() {
    OBSurface* s = m_surface;
    _tagSEditData* e = m_data.edit;
    OBFont* font = m_font;
    if (!s || !e || !font) return S_FALSE;
    OBRect client;
    GetClientRect(&client);
    const int cx = ScaleX(m_rgnBorder.left), cy = ScaleY(m_rgnBorder.top);
    const int ml = ScaleX(e->nMargins[0]), mr = ScaleX(e->nMargins[1]);
    const OBRect saved = GetClip(s);
    OBRect narrowed = saved;
    ClipLeftAt(narrowed, cx + ml);
    ClipRightAt(narrowed, cx + client.w - mr);
    SetClip(s, &narrowed);
    ts::SetFont(s, font);
    const int fh = FontHeight(font);
    const char* text = m_strName.c_str();
    const int len = (int)m_strName.size();
    // bShowSel is the blink phase that Clock flips, so a caret appears only in the lit phase and
    // never in a disabled box.
    const bool caret = !HasStyle(ETavletStyle_Disabled) && e->bShowSel;
    const DWORD style = m_style;
    if (style & ETavletEditStyle_MultiLine) {
        const TavletLineInfo& lines = *e->lineInfo;
        for (int i = e->nFirst; i < (int)lines.size(); ++i) {
            const int y = (i - e->nFirst) * fh + cy;
            if (y < cy + client.h && lines[i].second > 0)
                ts::DrawString(s, text + lines[i].first, lines[i].second, ml + e->nOffsetX, y, kTopLeft);
            // The caret belongs to the last line that starts at or before nSel. With lines at 0
            // and 3, nSel 2 is on the first and nSel 3 on the second; a position in the spaces
            // left out between two pairs stays on the earlier line.
            if (caret && e->nSel >= lines[i].first &&
                (i + 1 == (int)lines.size() || e->nSel < lines[i + 1].first)) {
                const int before = StringWidth(font, text + lines[i].first, e->nSel - lines[i].first);
                ts::FillRectangle(s, ml + before + e->nOffsetX, y, 2, fh);
            }
        }
    } else {
        const int y = (ScaleY(m_h) - fh) / 2;
        int caretX;
        if (style & ETavletEditStyle_Password) {
            // Stars and caret both count bytes of the text, so they stay in step: nSel 3 puts the
            // caret after the third star.
            const int sw = StringWidth(font, "*", 1);
            for (int j = 0; j < len; ++j) ts::DrawString(s, "*", 1, ml + sw * j + e->nOffsetX, y, kTopLeft);
            caretX = sw * e->nSel;
        } else {
            if (len > 0) ts::DrawString(s, text, len, ml + e->nOffsetX, y, kTopLeft);
            // nSel is a byte offset, and the caret stands after the width of the text before it,
            // so it must lie on a character boundary.
            caretX = StringWidth(font, text, e->nSel);
        }
        if (caret) ts::FillRectangle(s, ml + caretX + e->nOffsetX, y, 2, fh);
    }
    // Gives the partial redraw's clip back to the rest of Redraw, as the list box and drop list
    // do.
    SetClip(s, &saved);
    return S_OK;
}
