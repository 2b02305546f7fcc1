/*
 * Runs a small text menu and a console question box as consumers on the input manager's stack, fed
 * by a provider that reads lines. AttachInputManager puts a consumer on the stack. A record that
 * ends it makes it ask the manager for its removal, and ReleaseInputManager raises the closed flag
 * that the pumping loops watch. The menu's own thread and a box shown on another thread share one
 * provider, so each round takes its own reference under m_providerLock and the box stays out while
 * the provider is busy.
 */
#include "ob_console.h"

#include <chrono>
#include <system_error>

namespace {

// Bold yellow key hints; the reset at the end keeps the colour from running into the text printed
// after them.
const char kKeyX[] = "\033[33;1m[x]\033[0m";
const char kKeyY[] = "\033[33;1m[y]\033[0m";
const char kKeyN[] = "\033[33;1m[n]\033[0m";

void SleepMs(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// ---- COBBaseConsoleMenu ----------------------------------------------------

COBBaseConsoleMenu::~COBBaseConsoleMenu() {
    if (m_mgr) m_mgr->Release();
}

HRESULT STDMETHODCALLTYPE COBBaseConsoleMenu::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IOBInputConsumer || iid == IID_IUnknown) return OBAnswerInterface<IOBInputConsumer>(this, out);
    return E_NOINTERFACE;
}

HRESULT COBBaseConsoleMenu::AttachInputManager(IOBInputManager* mgr) {
    if (!mgr) return E_INVALIDARG;
    // The new reference is taken before the old one is given up, so attaching the same manager
    // again cannot drop its last reference.
    mgr->AddRef();
    if (m_mgr) m_mgr->Release();
    m_mgr = mgr;
    mgr->AddConsumer(this, nullptr);
    return S_OK;
}

HRESULT COBBaseConsoleMenu::ReleaseInputManager() {
    IOBInputManager* mgr = m_mgr;
    // Cleared before the release, so a second or nested call finds null and does nothing.
    m_mgr = nullptr;
    if (mgr) mgr->Release();
    return S_OK;
}

HRESULT COBBaseConsoleMenu::Process(const char*) { return S_OK; }
HRESULT COBBaseConsoleMenu::OnFocus() { return S_OK; }
HRESULT COBBaseConsoleMenu::OnLostFocus() { return S_OK; }

// ---- COBConsoleMainInterface -----------------------------------------------

COBConsoleMainInterface::~COBConsoleMainInterface() {
    // A std::thread that is still joinable when destroyed ends the program, so it is either joined
    // or detached here.
    if (m_nThreadId.joinable()) {
        // The last reference may be dropped on the input thread itself.
        if (m_nThreadId.get_id() == std::this_thread::get_id())
            m_nThreadId.detach();
        else
            m_nThreadId.join();
    }
    delete m_status;
    if (m_inputProvider) m_inputProvider->Release();
}

HRESULT COBConsoleMainInterface::AttachInputManager(IOBInputManager* mgr) {
    if (!mgr) return E_INVALIDARG;
    // The flag starts as TRUE, so this must run before Start or the input thread leaves at once.
    m_bClosed = FALSE;
    if (!m_status) m_status = new PLAYERSTATUS;
    m_status->state = 0;
    return COBBaseConsoleMenu::AttachInputManager(mgr);
}

HRESULT COBConsoleMainInterface::ReleaseInputManager() {
    COBBaseConsoleMenu::ReleaseInputManager();
    m_bClosed = TRUE;
    delete m_status;
    m_status = nullptr;
    // Drops only the member's reference: a round under way in InputThread holds its own and can
    // finish.
    SetInputProvider(nullptr);
    return S_OK;
}

// Only the first byte counts, so the line "x\n" leaves; any other record, a null one too, prints
// the menu again.
HRESULT COBConsoleMainInterface::Process(const char* record) {
    if (record && record[0] == 'x') return LeaveInputManager();
    return OnFocus();
}

HRESULT COBConsoleMainInterface::OnFocus() {
    printf("Ostrel Menu commands:\n");
    printf("%sExit Ostrel Menu\n", kKeyX);
    printf("===> ");
    // The prompt has no line feed, so without the flush it could stay in the stdio buffer.
    fflush(stdout);
    return S_OK;
}

HRESULT COBConsoleMainInterface::LeaveInputManager() {
    // Removing the consumer releases our reference to the manager: keep one.
    CComPtr<IOBInputManager> mgr(m_mgr);
    if (mgr) mgr->RemoveConsumer(this);
    return S_OK;
}

void COBConsoleMainInterface::SetInputProvider(IOBInputProvider* provider) {
    if (provider) provider->AddRef();
    IOBInputProvider* old;
    {
        std::lock_guard<std::mutex> hold(m_providerLock);
        old = m_inputProvider;
        m_inputProvider = provider;
    }
    // Released outside the lock, so a provider's destructor never runs while m_providerLock is
    // held.
    if (old) old->Release();
}

IOBInputProvider* COBConsoleMainInterface::TakeProvider() {
    std::lock_guard<std::mutex> hold(m_providerLock);
    // Counted under the lock; otherwise SetInputProvider could release the provider between the
    // read and the AddRef.
    if (m_inputProvider) m_inputProvider->AddRef();
    return m_inputProvider;
}

HRESULT COBConsoleMainInterface::Start() {
    // A thread that has ended but was not joined is still joinable, so JoinInputThread must come
    // before a new Start.
    if (m_nThreadId.joinable()) return S_FALSE;
    m_nThreadId = std::thread(&COBConsoleMainInterface::InputThread, this);
    return S_OK;
}

HRESULT COBConsoleMainInterface::JoinInputThread() {
    if (!m_nThreadId.joinable()) return S_FALSE;
    if (m_nThreadId.get_id() == std::this_thread::get_id()) return E_FAIL;
    try {
        m_nThreadId.join();
    } catch (const std::system_error&) {
        return E_FAIL;
    }
    return S_OK;
}

void COBConsoleMainInterface::InputThread() {
    while (!m_bClosed) {
        CComPtr<IOBInputProvider> provider;
        // Attach takes over the reference from TakeProvider without counting it again. Having no
        // provider counts as a failure, so the loop sleeps instead of spinning.
        provider.Attach(TakeProvider());
        HRESULT hr = provider ? provider->ProcessInput() : E_FAIL;
        // A provider that keeps failing must not turn this loop into a spin.
        if (FAILED(hr) && !m_bClosed) SleepMs(kFailedInputBackoffMs);
    }
}

OBMB_RESULT COBConsoleMainInterface::OBConsoleMessageBox(const char* title, const char* message, OBMB_TYPE type) {
    if (!m_mgr) return OBMB_CANCEL;
    // This reference keeps the box alive after the manager has dropped it, so the result can still
    // be read.
    CComPtr<COBMessageBox> box(new COBMessageBox(title, message, type));
    box->AttachInputManager(m_mgr);
    while (!box->IsClosed()) {
        CComPtr<IOBInputProvider> provider;
        provider.Attach(TakeProvider());
        // Never wait inside the provider while another thread does.
        if (!provider || provider->IsBusy() || FAILED(provider->ProcessInput())) SleepMs(200);
    }
    return box->GetResult();
}

// ---- COBMessageBox ---------------------------------------------------------

COBMessageBox::COBMessageBox(const char* title, const char* message, OBMB_TYPE type)
    : m_title(title ? title : ""), m_msg(message ? message : ""), m_type(type) {}

HRESULT COBMessageBox::AttachInputManager(IOBInputManager* mgr) {
    m_bMsgClosed = FALSE;
    return COBBaseConsoleMenu::AttachInputManager(mgr);
}

HRESULT COBMessageBox::ReleaseInputManager() {
    m_bMsgClosed = TRUE;
    return COBBaseConsoleMenu::ReleaseInputManager();
}

HRESULT COBMessageBox::OnFocus() {
    printf("\n%s\n%s\n", m_title.c_str(), m_msg.c_str());
    if (m_type == OBMBT_YESNO) {
        printf("%sYes, %sNo\n", kKeyY, kKeyN);
        printf("===> ");
    }
    fflush(stdout);
    return S_OK;
}

HRESULT COBMessageBox::Process(const char* record) {
    char key = record ? record[0] : 0;
    // Stored before the removal, which raises the closed flag, so the waiting loop finds the
    // answer in place. Any record closes the box: "yes\n" gives OBMB_YES, while a bare line feed
    // gives OBMB_OTHERS, also for an OK box.
    m_input = key == 'y' ? OBMB_YES : key == 'n' ? OBMB_NO : OBMB_OTHERS;
    CComPtr<IOBInputManager> mgr(m_mgr);
    if (mgr) mgr->RemoveConsumer(this);
    return S_OK;
}

// Declines to leave: the box goes when Process gets a record.
HRESULT COBMessageBox::LeaveInputManager() { return S_FALSE; }

// ---- COBKeyboardInputProvider ----------------------------------------------

COBKeyboardInputProvider::~COBKeyboardInputProvider() {
    if (m_mgr) m_mgr->Release();
}

HRESULT STDMETHODCALLTYPE COBKeyboardInputProvider::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IOBInputProvider || iid == IID_IUnknown) return OBAnswerInterface<IOBInputProvider>(this, out);
    return E_NOINTERFACE;
}

HRESULT COBKeyboardInputProvider::Open(IOBInputManager* mgr) {
    if (mgr) mgr->AddRef();
    if (m_mgr) m_mgr->Release();
    m_mgr = mgr;
    m_keyFlag = FALSE;
    return S_OK;
}

HRESULT COBKeyboardInputProvider::Close() {
    IOBInputManager* mgr = m_mgr;
    m_mgr = nullptr;
    if (mgr) mgr->Release();
    return S_OK;
}

HRESULT COBKeyboardInputProvider::ProcessInput() {
    char line[256];
    // Raised only around the wait. While a consumer handles the line the provider is not busy, so
    // a box opened from there can pump it on the same thread.
    m_keyFlag = TRUE;
    char* got = fgets(line, sizeof line, m_in);
    m_keyFlag = FALSE;
    if (!got) return E_FAIL;
    CComPtr<IOBInputConsumer> focused;
    // The record keeps its line feed and goes straight to the focus, without the filter. A line of
    // more than 255 bytes arrives as several records.
    if (m_mgr && SUCCEEDED(m_mgr->GetFocusedConsumer(&focused))) focused->Process(line);
    return S_OK;
}
