// Memory surfaces: locks, the keyed and plain copies, fills, and their failure rules.
#include <gtest/gtest.h>

#include "platform/Surface.h"

namespace {

using platform::Rect;
using platform::Surface;

TEST(Surface, LockGivesFirstPixelOfTheAreaAndRefusesASecondLock) {
  Surface s(10, 4, 0x7E0);
  uint8_t* whole = nullptr;
  int32_t pitch = 0;
  ASSERT_TRUE(s.Lock(nullptr, &whole, &pitch));
  // Ten pixels of two bytes each; the pitch may be larger, so rows are stepped by pitch and never
  // by width.
  EXPECT_GE(pitch, 20);
  uint8_t* again = nullptr;
  EXPECT_FALSE(s.Lock(nullptr, &again, &pitch));
  ASSERT_TRUE(s.Unlock());
  EXPECT_FALSE(s.Unlock());

  const Rect area{3, 2, 5, 4};
  uint8_t* part = nullptr;
  ASSERT_TRUE(s.Lock(&area, &part, &pitch));
  // Row 2, then three pixels of two bytes. Comparing with the earlier pointer also shows that the
  // pixels stay in place from one lock to the next.
  EXPECT_EQ(part, whole + 2 * pitch + 3 * 2);
  // Released first, so that the refusal below comes from the rectangle and not from a lock still
  // held.
  s.Unlock();

  // Right and bottom are exclusive: 11 is past the width of 10, while the bottom of 4 above was
  // accepted on a surface 4 high.
  const Rect outside{8, 0, 11, 1};
  EXPECT_FALSE(s.Lock(&outside, &part, &pitch));
}

TEST(Surface, AScopedLockHoldsUntilItsScopeEndsAndAFailedOneReleasesNothing) {
  Surface s(10, 4, 0x7E0);
  {
    const platform::SurfaceLock lock(s);
    ASSERT_TRUE(lock);
    EXPECT_TRUE(s.Locked());
    EXPECT_EQ(lock.Pitch(), s.Pitch());
    EXPECT_EQ(lock.Pixels(), s.Row(0));
    {
      // Its destructor runs at the inner brace and must not release the lock that the outer object
      // owns.
      const platform::SurfaceLock second(s);
      EXPECT_FALSE(second);
    }
    EXPECT_TRUE(s.Locked()) << "the failed lock left the first one alone";
  }
  EXPECT_FALSE(s.Locked());

  const Rect area{3, 2, 5, 4};
  {
    const platform::SurfaceLock part(s, &area);
    ASSERT_TRUE(part);
    EXPECT_EQ(part.Pixels(), s.Row(2) + 3 * 2);
  }
  const Rect outside{8, 0, 11, 1};
  EXPECT_FALSE(platform::SurfaceLock(s, &outside));
  EXPECT_FALSE(s.Locked());
}

TEST(Surface, KeyedCopySkipsKeyPixelsPlainCopyDoesNot) {
  Surface src(4, 1, 0x7E0);
  src.SetPixel(0, 0, 0x1234);
  src.SetPixel(1, 0, 0);
  src.SetPixel(2, 0, 0xFFFF);
  src.SetPixel(3, 0, 0);
  src.SetColorKey(0);
  Surface dst(6, 2, 0x7E0);
  dst.Fill(0x5555);

  // Source pixels 1 and 3 hold the key and land on x = 2 and 4, which keep the fill value 0x5555.
  // The plain copy further down overwrites the same two with 0.
  ASSERT_TRUE(dst.BltFast(1, 1, src, Rect{0, 0, 4, 1}, true));
  const uint16_t keyed[6] = {0x5555, 0x1234, 0x5555, 0xFFFF, 0x5555, 0x5555};
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(dst.PixelAt(x, 1), keyed[x]) << "x=" << x;
    EXPECT_EQ(dst.PixelAt(x, 0), 0x5555) << "row 0 untouched, x=" << x;
  }
  ASSERT_TRUE(dst.BltFast(1, 1, src, Rect{0, 0, 4, 1}, false));
  EXPECT_EQ(dst.PixelAt(2, 1), 0);
  EXPECT_EQ(dst.PixelAt(4, 1), 0);
}

TEST(Surface, CopiesThatDoNotFitOrTouchALockedSurfaceFail) {
  Surface src(4, 4, 0x7E0);
  Surface dst(4, 4, 0x7E0);
  // The source rectangle is valid here, but 1 + 4 = 5 exceeds the destination's width of 4.
  // Nothing is clipped: a copy that does not fit is refused.
  EXPECT_FALSE(dst.BltFast(1, 0, src, Rect{0, 0, 4, 1}, false)) << "runs past the right edge";
  EXPECT_FALSE(dst.BltFast(0, 0, src, Rect{0, 0, 5, 1}, false)) << "source too wide";
  EXPECT_FALSE(dst.BltFast(-1, 0, src, Rect{0, 0, 1, 1}, false));
  uint8_t* p;
  int32_t pitch;
  ASSERT_TRUE(src.Lock(nullptr, &p, &pitch));
  EXPECT_FALSE(dst.BltFast(0, 0, src, Rect{0, 0, 1, 1}, false));
  EXPECT_FALSE(src.Fill(0));
  // Unlocked before failure is switched on, so the last two refusals have no other cause.
  src.Unlock();
  dst.SetFailCopies(true);
  EXPECT_FALSE(dst.BltFast(0, 0, src, Rect{0, 0, 1, 1}, false));
  EXPECT_FALSE(dst.Fill(0));
}

TEST(Surface, FillWritesTheLow16BitsEverywhere) {
  struct Case {
    uint32_t value;
    uint16_t pixel;
  } cases[] = {{0, 0}, {0xFFFFFFFFu, 0xFFFF}, {0x12345678u, 0x5678}, {0x0101, 0x0101}};
  for (const Case& c : cases) {
    // The odd width leaves a single pixel at the end of each row, which a fill working in pairs
    // would have to handle separately.
    Surface s(7, 3, 0x3E0);
    ASSERT_TRUE(s.Fill(c.value));
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 7; ++x) ASSERT_EQ(s.PixelAt(x, y), c.pixel) << std::hex << c.value;
    }
  }
}

}  // namespace
