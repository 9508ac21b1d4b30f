/*
 * Checks how wallpapers are decoded in the background, batch by batch, and in which groups of
 * screens they are reported. A batch handed to make is split by picture, running counts the
 * decodes under way, and made brings a group's screen indexes, images and uploads. While one batch
 * is being made, only the newest later one is kept. The fixture's watch records reports as sizes,
 * and tests that also look at uploads gather those in a parallel list. The upload functions are
 * called off the main thread, so what they count is atomic.
 */
#include "lock/WallpaperMaker.h"
#include "lock/PictureFixtures.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace brelwick {
namespace {

using test::eventually;

// What one made signal brought: screens are indexes into the list given to make, and sizes[i]
// belongs to screens[i].
struct Report {
    quint64 batch;
    QList<qsizetype> screens;
    QList<QSize> sizes;
};

class WallpaperMakerTest : public ::testing::Test {
protected:
    WallpaperMakerTest() {
        wide = dir.path() + QStringLiteral("/wide.jpg");
        square = dir.path() + QStringLiteral("/square.png");
        // EXPECT, because ASSERT returns from the function and cannot be used in a constructor.
        // The suffix picks the format: JPEG for wide, PNG for square.
        EXPECT_TRUE(test::markedPicture(QSize(1600, 1000)).save(wide));
        EXPECT_TRUE(test::markedPicture(QSize(600, 600)).save(square));
    }

    void watch(WallpaperMaker& maker) {
        // The lambda takes only the first three of the signal's arguments, which Qt allows. It has
        // no receiver object, so it runs directly in the thread that emits, and it captures the
        // fixture, which outlives the makers local to a test.
        QObject::connect(
            &maker, &WallpaperMaker::made,
            [this](quint64 batch, const QList<qsizetype>& screens, const QList<QImage>& pictures) {
                Report r{batch, screens, {}};
                for (const QImage& p : pictures)
                    r.sizes << p.size();
                reports.push_back(r);
            });
    }

    // At a scale of 1 points equal pixels, so the sizes expected below are the screens' own.
    static LockLook::WallpaperSource screen(QSizeF points, const QString& picture) {
        return {points, 1.0, picture};
    }

    test::TempDir dir;
    QString wide, square;
    std::vector<Report> reports;
};

TEST_F(WallpaperMakerTest, EachDistinctPictureIsMadeOnceForTheScreensShowingIt) {
    WallpaperMaker maker;
    watch(maker);
    maker.make(7, {screen({800, 500}, wide), screen({300, 300}, square), screen({400, 250}, wide)});
    // Two pictures, not three screens, counted as soon as make returns.
    EXPECT_EQ(maker.running(), 2);
    ASSERT_TRUE(eventually([&] { return maker.running() == 0; }));
    ASSERT_EQ(reports.size(), 2u);
    // The two decodes may end in either order; sorting by screen list puts {0, 2} before {1}.
    std::sort(reports.begin(), reports.end(),
              [](const Report& a, const Report& b) { return a.screens < b.screens; });
    EXPECT_EQ(reports[0].batch, 7u);
    EXPECT_EQ(reports[0].screens, (QList<qsizetype>{0, 2}));
    EXPECT_EQ(reports[0].sizes, (QList<QSize>{{800, 500}, {400, 250}}));
    EXPECT_EQ(reports[1].screens, (QList<qsizetype>{1}));
    EXPECT_EQ(reports[1].sizes, (QList<QSize>{{300, 300}}));
}

TEST_F(WallpaperMakerTest, AMonitorThatComesAndGoesCostsOneDecodeAtATime) {
    WallpaperMaker maker;
    watch(maker);
    // Asked again and again while the first batch is being made: the newest waits, the
    // ones in between are never made.
    for (quint64 batch = 1; batch <= 5; ++batch)
        maker.make(batch, {screen({800, 500}, wide)});
    // Only batch 1 is decoding. Batch 2 took the waiting place, and 3 to 5 each replaced the one
    // waiting there.
    EXPECT_EQ(maker.running(), 1);
    ASSERT_TRUE(eventually([&] { return reports.size() == 2 && maker.running() == 0; }));
    // Time for a report too many to arrive before the count is checked again.
    QTest::qWait(50);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].batch, 1u);
    EXPECT_EQ(reports[1].batch, 5u);

    // One dropped while waiting is not made at all.
    maker.make(6, {screen({800, 500}, wide)});
    // Batch 6 is already decoding when 7 comes, so dropWaiting takes away 7 alone and 6 still
    // reports.
    maker.make(7, {screen({800, 500}, wide)});
    maker.dropWaiting();
    ASSERT_TRUE(eventually([&] { return maker.running() == 0; }));
    QTest::qWait(50);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2].batch, 6u);
}

TEST_F(WallpaperMakerTest, TheMainScreensPictureComesAloneFirstWhileTheOthersGoUpOnce) {
    struct Uploaded : WindowFill::Uploaded {
        QSize size;
    };
    std::atomic<int> uploads = 0;
    std::atomic<bool> onMainThread = false;
    const auto upload = [&](const QImage& picture) {
        ++uploads;
        onMainThread = onMainThread || QThread::currentThread() == qApp->thread();
        auto u = std::make_shared<Uploaded>();
        u->size = picture.size();
        return u;
    };
    WallpaperMaker maker;
    std::vector<QList<WallpaperMaker::Uploaded>> handed;
    // This list and reports both grow by one per signal, so an index found in one fits the other.
    // Sorting reports, as the first test does, would break that, hence the searches below.
    QObject::connect(
        &maker, &WallpaperMaker::made,
        [&](quint64, const QList<qsizetype>&, const QList<QImage>&,
            const QList<WallpaperMaker::Uploaded>& uploaded) { handed.push_back(uploaded); });
    watch(maker);
    // Screens 0, 1 and 3 show one picture, 0 and 3 at one size; 1 is the main screen.
    maker.make(3,
               {screen({400, 250}, wide), screen({800, 500}, wide), screen({300, 300}, square),
                screen({400, 250}, wide)},
               1, upload);
    ASSERT_TRUE(eventually([&] { return maker.running() == 0; }));
    // Three reports for two pictures: the wide one is split into the main screen's {1} and the
    // rest, {0, 3}.
    ASSERT_EQ(reports.size(), 3u);
    const auto main = std::find_if(reports.begin(), reports.end(), [](const Report& r) {
        return r.screens == QList<qsizetype>{1};
    });
    ASSERT_NE(main, reports.end());
    const auto others = std::find_if(reports.begin(), reports.end(), [](const Report& r) {
        return r.screens == QList<qsizetype>{0, 3};
    });
    ASSERT_NE(others, reports.end());
    // Iterators into the vector compare by position, so this checks the order of arrival.
    EXPECT_LT(main, others);
    EXPECT_EQ(main->sizes, (QList<QSize>{{800, 500}}));
    EXPECT_EQ(others->sizes, (QList<QSize>{{400, 250}, {400, 250}}));

    // The main screen's is painted, not sent; the two of one size share one upload.
    const auto& mainUploads = handed[std::size_t(main - reports.begin())];
    // The null entry keeps the list as long as the list of screens.
    EXPECT_EQ(mainUploads, (QList<WallpaperMaker::Uploaded>{nullptr}));
    const auto& otherUploads = handed[std::size_t(others - reports.begin())];
    ASSERT_EQ(otherUploads.size(), 2);
    ASSERT_TRUE(otherUploads[0]);
    EXPECT_EQ(otherUploads[0], otherUploads[1]);
    EXPECT_EQ(static_cast<const Uploaded&>(*otherUploads[0]).size, QSize(400, 250));
    EXPECT_EQ(uploads, 2); // and the square's
    EXPECT_FALSE(onMainThread);
}

// A picture that every screen showing it shows at one size goes up while it is decoded and
// comes first, for all those screens, the main one too; it is not sent a second time.
TEST_F(WallpaperMakerTest, APictureSentWhileDecodingComesFirstForEveryScreenShowingIt) {
    struct Uploaded : WindowFill::Uploaded {
        QSize size;
        int rows = 0;
    };
    // Adds up the heights of the rows put in. A local class cannot use the function's own
    // variables, so the flag comes in as a pointer.
    struct Bands : WindowFill::Bands {
        std::shared_ptr<Uploaded> made = std::make_shared<Uploaded>();
        std::atomic<bool>* onMainThread = nullptr;
        void put(int, const QImage& rows) override {
            made->rows += rows.height();
            *onMainThread = *onMainThread || QThread::currentThread() == qApp->thread();
        }
        std::shared_ptr<const WindowFill::Uploaded> finish() override { return made; }
    };
    std::atomic<int> uploads = 0, started = 0;
    std::atomic<bool> onMainThread = false;
    const auto upload = [&](const QImage& picture) {
        ++uploads;
        auto u = std::make_shared<Uploaded>();
        u->size = picture.size();
        return u;
    };
    const auto inBands = [&](QSize size) {
        ++started;
        auto bands = std::make_unique<Bands>();
        bands->made->size = size;
        bands->onMainThread = &onMainThread;
        return bands;
    };
    WallpaperMaker maker;
    std::vector<QList<WallpaperMaker::Uploaded>> handed;
    QObject::connect(
        &maker, &WallpaperMaker::made,
        [&](quint64, const QList<qsizetype>&, const QList<QImage>&,
            const QList<WallpaperMaker::Uploaded>& uploaded) { handed.push_back(uploaded); });
    watch(maker);
    // The wide picture on screens 0 and 2 (the main one), at one size; the square on 1.
    maker.make(4, {screen({400, 250}, wide), screen({300, 300}, square), screen({400, 250}, wide)},
               2, upload, inBands);
    ASSERT_TRUE(eventually([&] { return maker.running() == 0; }));
    // One report for both wide screens: they share a single size, so nothing is split off for the
    // main one.
    ASSERT_EQ(reports.size(), 2u);
    const auto sent = std::find_if(reports.begin(), reports.end(), [](const Report& r) {
        return r.screens == QList<qsizetype>{0, 2};
    });
    ASSERT_NE(sent, reports.end());
    EXPECT_EQ(sent->sizes, (QList<QSize>{{400, 250}, {400, 250}}));
    const auto& sentUploads = handed[std::size_t(sent - reports.begin())];
    ASSERT_EQ(sentUploads.size(), 2);
    ASSERT_TRUE(sentUploads[0]);
    EXPECT_EQ(sentUploads[0], sentUploads[1]);
    const auto& whole = static_cast<const Uploaded&>(*sentUploads[0]);
    EXPECT_EQ(whole.size, QSize(400, 250));
    // The pieces must add up to the full height of 250, so a missing or repeated piece changes the
    // sum.
    EXPECT_EQ(whole.rows, 250);
    EXPECT_EQ(started, 1); // not for the square, a PNG
    EXPECT_EQ(uploads, 1); // the square, whole
    EXPECT_FALSE(onMainThread);
}

// Batches of several pictures: the next batch starts only when every picture of the one
// being made is in, never while some of it still decodes.
TEST_F(WallpaperMakerTest, BatchesOfSeveralPicturesFollowOneAnother) {
    WallpaperMaker maker;
    std::vector<std::pair<quint64, int>> seen; // batch, decodes still running at its report
    QObject::connect(&maker, &WallpaperMaker::made,
                     [&](quint64 batch, const QList<qsizetype>&, const QList<QImage>&) {
                         // By the time of a report, running has already gone down for that
                         // picture, so the first of two reads 1 and the last 0.
                         seen.emplace_back(batch, maker.running());
                     });
    const QList<LockLook::WallpaperSource> two{screen({1600, 1000}, wide),
                                               screen({600, 600}, square)};
    for (quint64 batch = 1; batch <= 4; ++batch) {
        maker.make(batch, two);
        EXPECT_EQ(maker.running(), 2) << batch;
    }
    ASSERT_TRUE(eventually([&] { return seen.size() == 4 && maker.running() == 0; }));
    QTest::qWait(50);
    // Batches 2 and 3 were replaced while waiting. Had batch 4 started early, a report of batch 1
    // would have seen more decodes running.
    const std::vector<std::pair<quint64, int>> expected{{1, 1}, {1, 0}, {4, 1}, {4, 0}};
    EXPECT_EQ(seen, expected);
}

TEST_F(WallpaperMakerTest, OneGoneWhileDecodingWaitsForItAndReportsNothing) {
    auto maker = std::make_unique<WallpaperMaker>();
    watch(*maker);
    maker->make(1, {screen({1600, 1000}, wide), screen({600, 600}, square)});
    maker.reset();
    // Runs the event loop, giving any report still queued the chance to show up.
    QTest::qWait(50);
    EXPECT_TRUE(reports.empty());
}

} // namespace
} // namespace brelwick
