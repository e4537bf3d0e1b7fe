// Lst<T>: a plain doubly linked list whose nodes come from the COM task allocator, each
// element constructed in place in its node. The list owns its nodes and their elements;
// callers walk it by following next from Head() (or prev from Tail()).
// Not thread-safe: one thread uses a list at a time.
#pragma once
#include <objbase.h>

#include <cstdint>
#include <new>
#include <utility>

template <class T>
class Lst {
public:
    struct Node {
        T element;
        Node* next;
        Node* prev;
    };

    Lst() = default;
    Lst(const Lst&) = delete;
    Lst& operator=(const Lst&) = delete;
    virtual ~Lst() {
        while (head_) {
            Node* node = head_;
            head_ = node->next;
            --count_;
            Free(node);
        }
        tail_ = nullptr;
    }

    Node* Head() const { return head_; }
    Node* Tail() const { return tail_; }
    int32_t Count() const { return count_; }

    // A new unlinked node with an empty element, counted once it exists (an allocation
    // failure throws std::bad_alloc and leaves the count alone). The caller links it: lists
    // that keep their own order derive from Lst and link through head_ and tail_.
    Node* NewNode() { return Allocate(); }

    // Appends a copy of the value and returns its node.
    Node* AddTail(const T& value) {
        Node* node = Allocate(value);
        node->prev = tail_;
        if (tail_)
            tail_->next = node;
        else
            head_ = node;
        tail_ = node;
        return node;
    }

    // Appends a copy of every element of the other list, head to tail. Appending a list to
    // itself copies each original element once.
    void AppendList(const Lst& other) {
        Node* const last = other.tail_;
        for (Node* node = other.head_; node; node = node->next) {
            AddTail(node->element);
            if (node == last) break;
        }
    }

    // Removes the head and returns its element; on an empty list nothing happens and a
    // default element comes back.
    T RemoveHead() {
        Node* node = head_;
        if (!node) return T();
        T element(std::move(node->element));
        head_ = node->next;
        if (head_)
            head_->prev = nullptr;
        else
            tail_ = nullptr;
        --count_;
        Free(node);
        return element;
    }

protected:
    Node* head_ = nullptr;
    Node* tail_ = nullptr;

private:
    template <class... Args>
    Node* Allocate(Args&&... args) {
        void* memory = CoTaskMemAlloc(sizeof(Node));
        if (!memory) throw std::bad_alloc();
        Node* node;
        try {
            node = new (memory) Node{T(std::forward<Args>(args)...), nullptr, nullptr};
        } catch (...) {
            CoTaskMemFree(memory);
            throw;
        }
        ++count_;
        return node;
    }

    static void Free(Node* node) {
        node->~Node();
        CoTaskMemFree(node);
    }

    int32_t count_ = 0;
};
