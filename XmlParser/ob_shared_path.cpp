/*
 * Keeps a path's reference count and its characters in one allocation, so copying a path costs one
 * atomic increment and the last holder to let go frees both.
 */
#include "ob_shared_path.h"

#include <cstring>
#include <new>

CSharedPath::CSharedPath(const char* text) {
    size_t length = text ? std::strlen(text) : 0;
    if (length == 0) return;
    void* block = ::operator new(sizeof(Text) + length + 1);
    m_text = new (block) Text{{1}};
    std::memcpy(reinterpret_cast<char*>(m_text + 1), text, length + 1);
}

CSharedPath::CSharedPath(const CSharedPath& other) : m_text(other.m_text) {
    if (m_text) m_text->refs.fetch_add(1, std::memory_order_relaxed);
}

CSharedPath& CSharedPath::operator=(const CSharedPath& other) {
    // The new reference first: assigning the held text again never frees it.
    if (other.m_text) other.m_text->refs.fetch_add(1, std::memory_order_relaxed);
    Drop();
    m_text = other.m_text;
    return *this;
}

CSharedPath::~CSharedPath() { Drop(); }

const char* CSharedPath::c_str() const { return m_text ? reinterpret_cast<const char*>(m_text + 1) : ""; }

void CSharedPath::Drop() {
    // The holder that gets 1 back was the last one. Acquire-release order makes whatever the other
    // holders did with the text happen before it is freed.
    if (m_text && m_text->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        m_text->~Text();
        ::operator delete(m_text);
    }
    m_text = nullptr;
}
