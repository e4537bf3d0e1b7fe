// CStringList: the class library's doubly linked list of CString, walked with a POSITION that
// names one element (null past either end). Like its model it is not copied.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "CString.h"

// The list position: an opaque pointer to an element, null at the end of a walk.
struct MfcPositionTag;
using POSITION = MfcPositionTag*;

class CStringList {
  public:
    CStringList() = default;
    CStringList(const CStringList&) = delete;
    CStringList& operator=(const CStringList&) = delete;
    ~CStringList() { RemoveAll(); }

    POSITION AddHead(const wchar_t* text) {
        Node* node = new Node{text, nullptr, head_};
        if (head_) {
            head_->previous = node;
        } else {
            tail_ = node;
        }
        head_ = node;
        ++count_;
        return ToPosition(node);
    }

    POSITION AddTail(const wchar_t* text) {
        Node* node = new Node{text, tail_, nullptr};
        if (tail_) {
            tail_->next = node;
        } else {
            head_ = node;
        }
        tail_ = node;
        ++count_;
        return ToPosition(node);
    }

    POSITION GetHeadPosition() const { return ToPosition(head_); }
    POSITION GetTailPosition() const { return ToPosition(tail_); }

    // The element at position, moving position to the next (previous) element, or to null.
    CString& GetNext(POSITION& position) {
        Node* node = ToNode(position);
        position = ToPosition(node->next);
        return node->text;
    }
    const CString& GetNext(POSITION& position) const {
        return const_cast<CStringList*>(this)->GetNext(position);
    }

    CString& GetPrev(POSITION& position) {
        Node* node = ToNode(position);
        position = ToPosition(node->previous);
        return node->text;
    }
    const CString& GetPrev(POSITION& position) const {
        return const_cast<CStringList*>(this)->GetPrev(position);
    }

    CString& GetAt(POSITION position) { return ToNode(position)->text; }
    const CString& GetAt(POSITION position) const { return ToNode(position)->text; }

    // Head and tail of a list that is not empty.
    CString& GetHead() { return head_->text; }
    const CString& GetHead() const { return head_->text; }
    CString& GetTail() { return tail_->text; }
    const CString& GetTail() const { return tail_->text; }

    intptr_t GetCount() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }

    void RemoveAll() {
        while (head_) delete UnlinkHead();
    }

    // The position of the first element equal to text after `after` (null: from the head), or
    // null when there is none.
    POSITION Find(const wchar_t* text, POSITION after = nullptr) const {
        for (Node* node = after ? ToNode(after)->next : head_; node; node = node->next) {
            if (node->text == text) return ToPosition(node);
        }
        return nullptr;
    }

    // Removes the element at a position of this list.
    void RemoveAt(POSITION position) {
        Node* node = ToNode(position);
        if (node == head_) {
            delete UnlinkHead();
            return;
        }
        node->previous->next = node->next;
        if (node->next) {
            node->next->previous = node->previous;
        } else {
            tail_ = node->previous;
        }
        --count_;
        delete node;
    }

    // Removes the head of a list that is not empty and returns its text.
    CString RemoveHead() {
        std::unique_ptr<Node> node(UnlinkHead());
        return std::move(node->text);
    }

  private:
    struct Node {
        CString text;
        Node* previous = nullptr;
        Node* next = nullptr;
    };

    // Takes the head out of the list and hands it to the caller.
    Node* UnlinkHead() {
        Node* node = head_;
        head_ = node->next;
        if (head_) {
            head_->previous = nullptr;
        } else {
            tail_ = nullptr;
        }
        --count_;
        return node;
    }

    static POSITION ToPosition(Node* node) { return reinterpret_cast<POSITION>(node); }
    static Node* ToNode(POSITION position) { return reinterpret_cast<Node*>(position); }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    intptr_t count_ = 0;
};
