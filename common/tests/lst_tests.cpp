/*
 * Exercises the doubly linked list Lst: linking, removal from the head, copying, element lifetime
 * and failed node allocation. Forward and Backward copy a list into a vector along next and prev,
 * so a test can compare both chains with plain values. Tests about lifetime use an element type
 * with a static count of live objects, which they set to zero before building a list. The last
 * fixture registers a COM allocation spy, which a test arms with the size of one node to make
 * AddTail and NewNode throw.
 */
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "Lst.h"
#include "Str.h"

namespace {

// An element that counts the live copies of itself.
struct Counted {
    // Shared by the tests in this process, so a test that reads it first sets it to 0.
    static inline int live = 0;
    int value = 0;
    Counted() { ++live; }
    Counted(int v) : value(v) { ++live; }
    // Copies have to count too, since their destructors decrement: an uncounted copy would drive
    // live below the true number. Declaring this also suppresses the implicit move constructor, so
    // moves end up here.
    Counted(const Counted& other) : value(other.value) { ++live; }
    // Assignment changes the value of an object that is already counted, so live stays as it is.
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
};

template <class T>
std::vector<T> Forward(const Lst<T>& list) {
    std::vector<T> values;
    for (auto* node = list.Head(); node; node = node->next) values.push_back(node->element);
    return values;
}

// Follows prev from the tail, so it catches a wrong back link that Forward would not notice.
template <class T>
std::vector<T> Backward(const Lst<T>& list) {
    std::vector<T> values;
    for (auto* node = list.Tail(); node; node = node->prev) values.push_back(node->element);
    return values;
}

TEST(Lst, AddTailToAnEmptyListMakesHeadAndTail) {
    Lst<int> list;
    EXPECT_EQ(nullptr, list.Head());
    EXPECT_EQ(0, list.Count());
    auto* node = list.AddTail(5);
    EXPECT_EQ(node, list.Head());
    EXPECT_EQ(node, list.Tail());
    EXPECT_EQ(1, list.Count());
    EXPECT_EQ(nullptr, node->next);
    EXPECT_EQ(nullptr, node->prev);
    EXPECT_EQ(5, node->element);
}

TEST(Lst, AddTailLinksBothWays) {
    Lst<int> list;
    for (int i = 1; i <= 3; ++i) list.AddTail(i);
    EXPECT_EQ(3, list.Count());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Forward(list));
    EXPECT_EQ((std::vector<int>{3, 2, 1}), Backward(list));
}

TEST(Lst, RemoveHeadUnlinksAndReturnsTheElement) {
    Lst<Str> list;
    list.AddTail(L"a");
    list.AddTail(L"b");
    EXPECT_EQ(L"a", list.RemoveHead().Text());
    EXPECT_EQ(1, list.Count());
    ASSERT_NE(nullptr, list.Head());
    EXPECT_EQ(list.Head(), list.Tail());
    // A back link left in the new head would point at the node just removed.
    EXPECT_EQ(nullptr, list.Head()->prev);
    EXPECT_EQ(L"b", list.RemoveHead().Text());
    // Taking the last element must clear both ends; a tail left behind would make the next AddTail
    // link to a removed node.
    EXPECT_EQ(0, list.Count());
    EXPECT_EQ(nullptr, list.Head());
    EXPECT_EQ(nullptr, list.Tail());
}

TEST(Lst, RemoveHeadOfAnEmptyListDoesNothing) {
    Lst<Str> list;
    // With nothing to remove, the result is an element with empty text, and the count must stay 0
    // rather than drop to -1.
    EXPECT_EQ(L"", list.RemoveHead().Text());
    EXPECT_EQ(0, list.Count());
    EXPECT_EQ(nullptr, list.Head());
    EXPECT_EQ(nullptr, list.Tail());
}

TEST(Lst, AppendListCopiesAndLeavesTheOtherAlone) {
    Lst<std::wstring> list;
    list.AddTail(L"a");
    Lst<std::wstring> other;
    other.AddTail(L"b");
    other.AddTail(L"c");
    list.AppendList(other);
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), Forward(list));
    EXPECT_EQ(3, list.Count());
    EXPECT_EQ((std::vector<std::wstring>{L"b", L"c"}), Forward(other));
    EXPECT_EQ(2, other.Count());
    // Equal texts do not prove a copy; different addresses show that the two lists share no
    // element.
    EXPECT_NE(&list.Tail()->element, &other.Tail()->element);
}

TEST(Lst, AppendListToItselfCopiesEachElementOnce) {
    Lst<int> list;
    list.AddTail(1);
    list.AddTail(2);
    // The source grows while it is read here. A loop that simply ran until next is null would keep
    // meeting its own copies, so the append has to stop at the original tail: 1, 2 becomes 1, 2,
    // 1, 2.
    list.AppendList(list);
    EXPECT_EQ((std::vector<int>{1, 2, 1, 2}), Forward(list));
    EXPECT_EQ(4, list.Count());
}

TEST(Lst, ElementsLiveExactlyAsLongAsTheirNodes) {
    Counted::live = 0;
    {
        Lst<Counted> list;
        list.AddTail(Counted(1));
        list.AddTail(Counted(2));
        list.AddTail(Counted(3));
        // The temporaries passed to AddTail are gone by now, which leaves one object per node.
        EXPECT_EQ(3, Counted::live);
        // The returned element dies at the end of this statement, so the next check sees 3 - 1 =
        // 2.
        EXPECT_EQ(1, list.RemoveHead().value);
        EXPECT_EQ(2, Counted::live);
    }
    EXPECT_EQ(0, Counted::live);
}

// A list that keeps its own order links NewNode's nodes itself.
struct FrontLst : Lst<Counted> {
    // Leaves prev and the count alone: NewNode already supplies a null prev and has counted the
    // node. In an empty list the node becomes the tail as well.
    void LinkAtHead(Node* node) {
        node->next = head_;
        if (head_)
            head_->prev = node;
        else
            tail_ = node;
        head_ = node;
    }
};

TEST(Lst, NewNodeGivesACountedUnlinkedEmptyNode) {
    Counted::live = 0;
    {
        FrontLst list;
        list.AddTail(Counted(2));
        auto* node = list.NewNode();
        // One linked node plus one fresh, unlinked node: NewNode counts before linking.
        EXPECT_EQ(2, list.Count());
        EXPECT_EQ(0, node->element.value);
        EXPECT_EQ(nullptr, node->next);
        EXPECT_EQ(nullptr, node->prev);
        EXPECT_EQ(list.Head(), list.Tail()) << "NewNode linked the node";
        node->element.value = 1;
        list.LinkAtHead(node);
        list.AddTail(Counted(3));
        EXPECT_EQ(3, list.Count());
        std::vector<int> values;
        // Forward would return Counted objects, which have no equality operator, so the plain
        // values are collected here.
        for (auto* n = list.Head(); n; n = n->next) values.push_back(n->element.value);
        EXPECT_EQ((std::vector<int>{1, 2, 3}), values);
    }
    EXPECT_EQ(0, Counted::live) << "the destructor did not free every linked node";
}

// Makes the task allocator refuse allocations of one size while armed.
class FailingMallocSpy : public IMallocSpy {
public:
    // Zero means disarmed. While set, requests of exactly this size are refused and others pass.
    SIZE_T failSize = 0;
    int refused = 0;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IMallocSpy) {
            *out = static_cast<IMallocSpy*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The fixture owns the spy as a member, so the reference count is a constant and Release never
    // deletes.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP_(SIZE_T) PreAlloc(SIZE_T size) override {
        if (failSize != 0 && size == failSize) {
            ++refused;
            return 0;  // makes CoTaskMemAlloc return null
        }
        return size;
    }
    STDMETHODIMP_(void*) PostAlloc(void* actual) override { return actual; }
    STDMETHODIMP_(void*) PreFree(void* request, BOOL) override { return request; }
    STDMETHODIMP_(void) PostFree(BOOL) override {}
    STDMETHODIMP_(SIZE_T) PreRealloc(void* request, SIZE_T size, void** actual, BOOL) override {
        *actual = request;
        return size;
    }
    STDMETHODIMP_(void*) PostRealloc(void* actual, BOOL) override { return actual; }
    STDMETHODIMP_(void*) PreGetSize(void* request, BOOL) override { return request; }
    STDMETHODIMP_(SIZE_T) PostGetSize(SIZE_T size, BOOL) override { return size; }
    STDMETHODIMP_(void*) PreDidAlloc(void* request, BOOL) override { return request; }
    STDMETHODIMP_(int) PostDidAlloc(void*, BOOL, int actual) override { return actual; }
    STDMETHODIMP_(void) PreHeapMinimize() override {}
    STDMETHODIMP_(void) PostHeapMinimize() override {}
};

struct LstAllocationFailure : ::testing::Test {
    FailingMallocSpy spy;
    // The spy sees task allocations of the whole process, not just those of the list.
    void SetUp() override { ASSERT_EQ(S_OK, CoRegisterMallocSpy(&spy)); }
    void TearDown() override {
        // Disarm first, in case a test ended while the spy was still refusing.
        spy.failSize = 0;
        // A spy with allocations still out is revoked once they are freed.
        const HRESULT hr = CoRevokeMallocSpy();
        EXPECT_TRUE(hr == S_OK || hr == E_ACCESSDENIED) << std::hex << hr;
    }
};

TEST_F(LstAllocationFailure, LeavesTheListAsItWas) {
    Counted::live = 0;
    {
        Lst<Counted> list;
        list.AddTail(Counted(1));
        // Armed after the first AddTail, so that node is allocated normally and there is a list to
        // leave intact.
        spy.failSize = sizeof(Lst<Counted>::Node);
        EXPECT_THROW(list.AddTail(Counted(2)), std::bad_alloc);
        EXPECT_THROW(list.NewNode(), std::bad_alloc);
        EXPECT_EQ(2, spy.refused) << "the nodes do not come from the task allocator";
        spy.failSize = 0;
        EXPECT_EQ(1, list.Count());
        EXPECT_EQ(list.Head(), list.Tail());
        // The temporary Counted(2) was destroyed while the exception unwound, which leaves the
        // element of the first node.
        EXPECT_EQ(1, Counted::live);
    }
    EXPECT_EQ(0, Counted::live);
}

}  // namespace
