#pragma once

#include <cstdint>
#include <utility>

// Base of every shared audio object. Counts are plain (not atomic): a chain belongs to one thread
// at a time, and only that thread (or its owner under the owner's lock) changes them.
class LCounted {
public:
    LCounted() = default;
    LCounted(const LCounted&) = delete;
    LCounted& operator=(const LCounted&) = delete;
    virtual ~LCounted() = default;

    void AddRef() { ++nReferences; }
    // The holder that brings the count to 0 destroys the object.
    void Release() {
        if (--nReferences == 0) {
            delete this;
        }
    }
    int16_t References() const { return nReferences; }

private:
    int16_t nReferences = 0;  // new objects start at 0; whoever stores them first increments
};

// A counted reference. Assignment takes the new object before letting go of the old one, so
// assigning a reference to itself (or to a chain that contains the old object) is safe.
template <class T>
class LRef {
public:
    LRef() = default;
    LRef(std::nullptr_t) {}
    LRef(T* p) : pObject(p) { Take(); }
    LRef(const LRef& other) : pObject(other.pObject) { Take(); }
    template <class U>
    LRef(const LRef<U>& other) : pObject(other.Get()) {
        Take();
    }
    LRef(LRef&& other) noexcept : pObject(std::exchange(other.pObject, nullptr)) {}
    ~LRef() { Drop(pObject); }

    LRef& operator=(const LRef& other) {
        Assign(other.pObject);
        return *this;
    }
    LRef& operator=(LRef&& other) noexcept {
        if (this != &other) {
            T* pOld = std::exchange(pObject, std::exchange(other.pObject, nullptr));
            Drop(pOld);
        }
        return *this;
    }

    T* Get() const { return pObject; }
    T* operator->() const { return pObject; }
    T& operator*() const { return *pObject; }
    explicit operator bool() const { return pObject != nullptr; }
    void Reset() { Assign(nullptr); }

private:
    void Take() {
        if (pObject != nullptr) {
            pObject->AddRef();
        }
    }
    static void Drop(T* p) {
        if (p != nullptr) {
            p->Release();
        }
    }
    void Assign(T* pNew) {
        T* pOld = pObject;
        pObject = pNew;
        Take();
        Drop(pOld);
    }

    T* pObject = nullptr;
};

template <class T, class U>
bool operator==(const LRef<T>& a, const LRef<U>& b) {
    return a.Get() == b.Get();
}

// Builds a new object and hands it over already counted once.
template <class T, class... Args>
LRef<T> LMakeRef(Args&&... args) {
    return LRef<T>(new T(std::forward<Args>(args)...));
}
