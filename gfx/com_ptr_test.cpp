// The owning COM pointer against a counting stand-in: every way a reference changes hands ends
// with exactly one release, and none happens twice.
#include "gfx/com_ptr.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Never deletes itself, so the totals can still be read after the last release, and one release
// too many would show as a negative count.
struct Counted {
    int references = 1;  // as a creating call hands it over
    int releases = 0;
    unsigned long AddRef() { return static_cast<unsigned long>(++references); }
    unsigned long Release() {
        ++releases;
        return static_cast<unsigned long>(--references);
    }
};

TEST(ComPtr, ReleasesOnceWhateverWayTheReferenceLeaves) {
    // Declared before the pointers and so destroyed after them, which keeps Release callable from
    // each ComPtr destructor.
    Counted a, b;
    {
        ComPtr<Counted> held(&a);
        EXPECT_TRUE(held);
        EXPECT_EQ(held.Get(), &a);
    }
    EXPECT_EQ(a.references, 0) << "released on destruction";

    a = Counted{};
    ComPtr<Counted> first(&a);
    ComPtr<Counted> moved(std::move(first));
    EXPECT_FALSE(first);
    // Assigns into a pointer that the move above emptied, so Reset finds no old object to release.
    first = std::move(moved);
    EXPECT_EQ(a.releases, 0) << "moving hands the reference over without a release";

    b = Counted{};
    ComPtr<Counted> other(&b);
    first = std::move(other);
    EXPECT_EQ(a.references, 0) << "the object moved over is released";
    EXPECT_EQ(first.Get(), &b);

    Counted* out = first.Detach();
    EXPECT_EQ(out, &b);
    EXPECT_FALSE(first);
    first.Reset();
    EXPECT_EQ(b.releases, 0) << "a detached reference is the caller's";
    EXPECT_EQ(a.releases, 1);
}

TEST(ComPtr, PutReleasesWhatItHeldBeforeTheWrite) {
    Counted old, fresh;
    ComPtr<Counted> held(&old);
    Counted** slot = held.Put();
    EXPECT_EQ(old.references, 0);
    // The slot is held's own member, so the write below lands directly in the pointer, without a
    // Reset.
    EXPECT_EQ(*slot, nullptr);
    *slot = &fresh;  // what a creating call does
    EXPECT_EQ(held.Get(), &fresh);
    held.Reset();
    EXPECT_EQ(fresh.references, 0);
    EXPECT_EQ(held.Get(), nullptr);
}

TEST(ComPtr, ShareTakesAReferenceOfItsOwn) {
    Counted object;
    {
        ComPtr<Counted> shared = ComPtr<Counted>::Share(&object);
        // One reference from creation plus one from Share; leaving the scope gives back only the
        // second.
        EXPECT_EQ(object.references, 2);
    }
    EXPECT_EQ(object.references, 1) << "the first owner's reference stays";
    // A null object skips AddRef and yields an empty pointer, whose destructor releases nothing.
    EXPECT_FALSE(ComPtr<Counted>::Share(nullptr));
}

}  // namespace
