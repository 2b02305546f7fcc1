// input_demo.exe --fuzz SCENE SEED COUNT REC...: posts COUNT records made
// from the replay files' records into the scene, one at a time through the
// input provider, then asks every widget of the scene (bars, lists and menu
// items too) for its style. The records are the files' own ones changed:
// bytes changed, records cut short or run on past their length, non-ASCII
// records whose last character is cut, releases of keys never pressed,
// mouse records of every mouse code anywhere around the windows, the
// next-control code and other keys with any modifier byte. Exits 1 when a
// widget does not answer; a crash or a hang shows as the process's end.
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "input_demo.h"

namespace {

using input_records::Record;

class CRecordMutator {
public:
    CRecordMutator(std::vector<Record> corpus, std::vector<SOBRect> areas, uint32_t seed)
        : m_corpus(std::move(corpus)), m_areas(std::move(areas)), m_random(seed) {}

    Record Next() {
        switch (Below(8)) {
        case 0: return Pick();
        case 1: return Flipped();
        case 2: return RunOn();
        case 3: return CutShort();
        case 4: return Unicode();
        case 5: return Release();
        case 6: return Mouse();
        default: return KeyWithModifiers();
        }
    }

private:
    uint32_t Below(uint32_t n) { return m_random() % n; }
    uint8_t Byte() { return (uint8_t)m_random(); }

    Record Pick() { return m_corpus.empty() ? Record{} : m_corpus[Below((uint32_t)m_corpus.size())]; }

    Record Flipped() {
        Record r = Pick();
        for (uint32_t n = 1 + Below(4); n > 0; --n) r[Below(32)] = (char)Byte();
        return r;
    }

    // Bytes past the record's end up to a random length: a record longer
    // than its code says. The last byte stays zero, as every record that
    // comes from outside ends within the largest size.
    Record RunOn() {
        Record r = Pick();
        const uint32_t from = 1 + Below(31), to = from + Below((uint32_t)r.size() - 1 - from);
        for (uint32_t i = from; i < to; ++i) r[i] = (char)(1 + Below(255));
        return r;
    }

    // Zeros from a random byte on: a record shorter than its code needs.
    Record CutShort() {
        Record r = Pick();
        for (uint32_t i = 1 + Below(27); i < r.size(); ++i) r[i] = 0;
        return r;
    }

    // Whole characters of one to four bytes, the last often cut.
    Record Unicode() {
        static const char* const characters[] = {"a", ":", "?", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                                 "\xD0\x96", "7"};
        Record r = {};
        r[0] = (char)EInputCode_Unicode;
        size_t at = 1, last = 0;
        for (uint32_t n = Below(6); n > 0; --n) {
            const std::string c = characters[Below(8)];
            last = c.size();
            for (char b : c) r[at++] = b;
        }
        // The last character without one or more of its continuation bytes.
        if (last > 1 && Below(2)) {
            const size_t cut = 1 + Below((uint32_t)last - 1);
            for (size_t i = 0; i < cut; ++i) r[--at] = 0;
        }
        // The longest record: continuation bytes up to the last byte.
        if (Below(16) == 0)
            for (; at < r.size() - 1; ++at) r[at] = (char)(0x80 | (Byte() & 0x3F));
        return r;
    }

    uint8_t KeyCode() {
        static const uint8_t keys[] = {13,  32,  131, EInputCode_Backspace, EInputCode_Delete, EInputCode_Left,
                                       EInputCode_Right, EInputCode_Up, EInputCode_Down, EInputCode_PageUp,
                                       EInputCode_PageDown, EInputCode_Escape, EInputCode_Shift, 'a', 'c', 'v',
                                       'x', ':', '?', '0', '9', EInputCode_Unicode, EInputCode_Release};
        return Below(8) == 0 ? Byte() : keys[Below(sizeof keys)];
    }

    Record Release() {
        Record r = {};
        r[0] = (char)EInputCode_Release;
        r[1] = (char)(Below(2) ? KeyCode() : (uint8_t)Pick()[0]);
        r[2] = (char)(Below(4) == 0 ? Byte() : Below(8));
        return r;
    }

    Record KeyWithModifiers() {
        Record r = {};
        r[0] = (char)(Below(3) == 0 ? 131 : KeyCode());
        r[1] = (char)(Below(4) == 0 ? Byte() : Below(8));
        if (Below(8) == 0) r[2] = (char)Byte();
        return r;
    }

    Record Mouse() {
        SOBIPMouseEvent event = {};
        event.type = (uint8_t)(EInputCode_MouseMove + Below(6));
        if (!m_areas.empty() && Below(8)) {
            // Mostly over a window, sometimes just outside it.
            const SOBRect& a = m_areas[Below((uint32_t)m_areas.size())];
            event.x = a.x - 20 + (int32_t)Below((uint32_t)a.w + 40);
            event.y = a.y - 20 + (int32_t)Below((uint32_t)a.h + 40);
        } else {
            event.x = Below(4) ? (int32_t)Below(1100) - 40 : (int32_t)m_random();
            event.y = Below(4) ? (int32_t)Below(700) - 40 : (int32_t)m_random();
        }
        event.button = Below(4) ? 0 : (int32_t)Below(5);
        event.buttonFlags = Below(4) ? 0 : m_random();
        static const int32_t wheels[] = {-1, 1, -3, 3, 0, INT_MIN, INT_MAX, 120};
        event.wheel = wheels[Below(8)];
        event.terminator = Below(4) ? 0 : Byte();
        Record r = {};
        std::memcpy(r.data(), &event, sizeof event);
        if (Below(4) == 0)
            for (size_t i = sizeof event; i < 40; ++i) r[i] = (char)Byte();
        return r;
    }

    std::vector<Record> m_corpus;
    std::vector<SOBRect> m_areas;
    std::mt19937 m_random;
};

// The widget and all below it, one reference each (a drop list's list too,
// which is a widget of its own outside the child list).
void Collect(ITavlet* t, std::vector<ITavlet*>* all) {
    t->AddRef();
    all->push_back(t);
    CTavlet* obj = CTavlet::FromTavlet(t);
    if (!obj) return;
    obj->ForEachChild([&](ITavlet* child) {
        Collect(child, all);
        return false;
    });
    if (obj->m_class == ETavletClass_DropList && obj->m_data.droplist->lb) Collect(obj->m_data.droplist->lb, all);
}

// Drawing after every record would take most of the run: the widgets are
// kept from drawing, and every kDrawEvery records they draw once what the
// records left.
const long kDrawEvery = 5000;

class CDrawingBlock {
public:
    explicit CDrawingBlock(const CInputStage& stage) : m_stage(stage) { Block(); }
    ~CDrawingBlock() { Unblock(); }
    // Draws every top-level widget once, then blocks the widgets there are now.
    void DrawOnce() {
        Unblock();
        for (const CInputStage::SWidget& w : m_stage.widgets)
            if (w.topLevel) w.widget->Redraw(nullptr, FALSE);
        Block();
    }

private:
    void Block() {
        for (const CInputStage::SWidget& w : m_stage.widgets)
            if (w.topLevel) Collect(w.widget, &m_blocked);
        for (ITavlet* t : m_blocked) CTavlet::FromTavlet(t)->BlockDraw(1);
    }
    void Unblock() {
        for (ITavlet* t : m_blocked) {
            CTavlet::FromTavlet(t)->BlockDraw(-1);
            t->Release();
        }
        m_blocked.clear();
    }
    const CInputStage& m_stage;
    std::vector<ITavlet*> m_blocked;
};

// Asks the widget and all below it for their style; the count of those
// that answered S_OK and of those that did not or are destroyed.
void AskStyles(ITavlet* t, int* answered, int* failed) {
    std::vector<ITavlet*> all;
    Collect(t, &all);
    for (ITavlet* w : all) {
        DWORD style = 0;
        if (w->GetStyle(&style) == S_OK && !(style & ETavletStyle_Destroyed)) ++*answered;
        else ++*failed;
        w->Release();
    }
}

bool ReadCorpus(const char* path, std::vector<Record>* corpus) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    input_records::SReplay replay;
    std::string error;
    if (!file || !input_records::Parse(text.str(), &replay, &error)) {
        std::fprintf(stderr, "input_demo: %s: %s\n", path, file ? error.c_str() : "cannot be read");
        return false;
    }
    for (const input_records::SStep& step : replay.steps)
        corpus->insert(corpus->end(), step.records.begin(), step.records.end());
    return true;
}

}  // namespace

int InputFuzz(const std::string& scene, uint32_t seed, long count, int files, char** paths) {
    std::vector<Record> corpus;
    for (int i = 0; i < files; ++i)
        if (!ReadCorpus(paths[i], &corpus)) return 2;
    CInputLog quiet(nullptr);
    test_support::CWidgetWorld world;
    CInputRoad road(world, quiet);
    CInputStage stage(world, quiet);
    if (!BuildInputScene(stage, scene)) return 1;
    std::vector<SOBRect> areas;
    for (const CInputStage::SWidget& w : stage.widgets) {
        if (!w.topLevel) continue;
        int x = 0, y = 0, width = 0, height = 0, alpha = 0;
        float scale = 0;
        w.widget->GetPosition(&x, &y, &scale, &alpha);
        w.widget->GetSize(&width, &height);
        areas.push_back({x, y, width, height});
    }
    CRecordMutator mutator(corpus, areas, seed);
    CDrawingBlock block(stage);
    for (long i = 0; i < count; ++i) {
        if (i % kDrawEvery == kDrawEvery - 1) block.DrawOnce();
        if (!road.Post({mutator.Next()})) {
            std::fprintf(stderr, "input_demo: record %ld of seed %u was not handed out\n", i, seed);
            return 1;
        }
    }
    block.DrawOnce();
    int answered = 0, failed = 0;
    for (const CInputStage::SWidget& w : stage.widgets)
        if (w.topLevel) AskStyles(w.widget, &answered, &failed);
    std::printf("%s: %ld records, %d widgets answer their style, %d do not\n", scene.c_str(), count, answered, failed);
    return failed == 0 && answered > 0 ? 0 : 1;
}
