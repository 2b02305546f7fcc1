// A base path text owned by every element that uses it.
#pragma once

#include <atomic>
#include <cstddef>

// One pointer per holder, so each element of a large document pays 8 bytes
// for its path; a subtree taken out of its document keeps a valid path.
class CSharedPath {
public:
    // The empty path.
    CSharedPath() = default;
    explicit CSharedPath(const char* text);
    CSharedPath(const CSharedPath& other);
    CSharedPath& operator=(const CSharedPath& other);
    ~CSharedPath();

    const char* c_str() const;

private:
    struct Text {
        std::atomic<long> refs;
        // The text and its zero follow.
    };
    void Drop();

    Text* m_text = nullptr;
};
