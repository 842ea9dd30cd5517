#include "HelperTestSupport.h"

#include "helper/src/SuspendedListFile.h"

#include <QTemporaryDir>

#include <sys/stat.h>

using namespace helpertest;

namespace {

using List = helper::SuspendedListFile::List;

List listOf(std::initializer_list<pid_t> pids, bool indexerPaused = false)
{
    List list {{}, indexerPaused};
    for (const pid_t pid : pids)
        list.first.push_back({pid, std::uint64_t(pid) * 10, 1000, "sleep", helper::SuspendingCaller {77, 5, 1000}});
    return list;
}

class SuspendedListFileTest : public ::testing::Test
{
protected:
    std::string folder() const { return inDir(m_dir, "run"); }
    std::string slot(int index) const { return folder() + "/suspended.slot" + std::to_string(index); }

    static void write(helper::SuspendedListFile& file, const List& list)
    {
        ASSERT_EQ(file.write(helper::SuspendedListFile::encode(list.first, list.second) + "\n",
                      helper::SuspendedListFile::Growth::entries),
            0);
    }
    // Opens `file` and leaves listOf({10}) in the first file and listOf({10, 11}), the newer, in the second.
    void writeTwoLists(helper::SuspendedListFile& file) const
    {
        ASSERT_EQ(file.open(), 0);
        write(file, listOf({10}));
        write(file, listOf({10, 11}));
        ASSERT_EQ(storedList(folder()), listOf({10, 11}));
    }
    // Puts `bytes` at `offset` of `path`, as a write cut short leaves them.
    static void overwrite(const std::string& path, const std::string& bytes, off_t offset = 0)
    {
        const platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
        ASSERT_EQ(::pwrite(fd.get(), bytes.data(), bytes.size(), offset), ssize_t(bytes.size()));
    }

    QTemporaryDir m_dir;
};

// A write killed after any number of its bytes leaves the file it went to torn and the other whole: the
// reader takes the other, older list until the last byte is written, and the next write goes to the
// torn file again, never over the whole one.
TEST_F(SuspendedListFileTest, AWriteCutShortAtAnyByteLeavesTheOtherListWhole)
{
    helper::SuspendedListFile file(folder());
    writeTwoLists(file);
    const std::string before = readFile(slot(0));
    write(file, listOf({11}, true));
    const std::string after = readFile(slot(0));
    ASSERT_EQ(before.size(), after.size());
    std::size_t written = after.size();
    while (written > 0 && after[written - 1] == before[written - 1])
        --written;
    ASSERT_GT(written, 100u);

    std::vector<std::size_t> wrong;
    for (std::size_t cut = 0; cut <= written; ++cut) {
        overwrite(slot(0), before);
        overwrite(slot(0), after.substr(0, cut));
        if (storedList(folder()) != (cut < written ? listOf({10, 11}) : listOf({11}, true)))
            wrong.push_back(cut);
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " cuts of " << written << " bytes read wrong, the first after "
                               << wrong.front() << " bytes";

    overwrite(slot(0), before);
    overwrite(slot(0), after.substr(0, written / 2));
    const std::string whole = readFile(slot(1));
    helper::SuspendedListFile next(folder());
    ASSERT_EQ(next.open(), 0);
    ASSERT_EQ(next.read(), listOf({10, 11}));
    write(next, listOf({12}));
    EXPECT_EQ(readFile(slot(1)), whole);
    EXPECT_EQ(storedList(folder()), listOf({12}));
}

// A record whose CRC does not match (a byte changed in its list, or in its sequence number) is passed
// over for the other; with neither whole there is no list.
TEST_F(SuspendedListFileTest, ARecordThatFailsItsCheckIsPassedOver)
{
    helper::SuspendedListFile file(folder());
    writeTwoLists(file);
    const std::string newest = readFile(slot(1));
    const std::size_t inList = newest.find("\"pid\":11") + 7;
    overwrite(slot(1), "2", off_t(inList));
    EXPECT_EQ(storedList(folder()), listOf({10}));
    overwrite(slot(1), newest);
    overwrite(slot(1), "9", off_t(newest.find(" len ") - 1));
    EXPECT_EQ(storedList(folder()), listOf({10}));
    overwrite(slot(0), "x", 90);
    EXPECT_EQ(storedList(folder()), std::nullopt);
}

// The files grow for a list that outgrows their room, and growing them leaves the newest whole record
// as it was: a write cut short after the growth still leaves it to be read.
TEST_F(SuspendedListFileTest, GrowingKeepsTheWholeList)
{
    helper::SuspendedListFile file(folder());
    ASSERT_EQ(file.open(), 0);
    write(file, listOf({10}));
    List large {{}, false};
    for (pid_t pid = 100; pid < 1100; ++pid)
        large.first.push_back(listOf({pid}).first.front());
    write(file, large);
    struct stat st
    {
    };
    for (int index = 0; index < 2; ++index) {
        ASSERT_EQ(::stat(slot(index).c_str(), &st), 0);
        EXPECT_GT(std::uint64_t(st.st_size), helper::SuspendedListFile::kRoomStep);
    }
    EXPECT_EQ(storedList(folder()), large);
    overwrite(slot(1), "x", 0);
    EXPECT_EQ(storedList(folder()), listOf({10}));
}

// Another process (--resume-suspended run by hand) may write between two writes of this one: the next
// write still goes over the older record, never over the other process's newer one.
TEST_F(SuspendedListFileTest, AWriteOfAnotherProcessIsNeverWrittenOver)
{
    helper::SuspendedListFile mine(folder());
    ASSERT_EQ(mine.open(), 0);
    write(mine, listOf({10}));
    helper::SuspendedListFile other(folder());
    ASSERT_EQ(other.open(), 0);
    ASSERT_EQ(other.read(), listOf({10}));
    write(other, listOf({11}));
    const std::string theirs = readFile(slot(1));
    write(mine, listOf({12}));
    EXPECT_EQ(readFile(slot(1)), theirs);
    EXPECT_EQ(storedList(folder()), listOf({12}));
}

} // namespace
