#include "core/text/TimeStamp.h"

#include <gtest/gtest.h>

using namespace ulv;

TEST(TimeStamp, FormatsTheThreeStamps)
{
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5, 6));
    EXPECT_EQ(MakeTimeStamp(when), "[2026-01-02 03:04:05:006] ");
    EXPECT_EQ(MakeSendRecvTimeStamp(0, when), "[2026-01-02 03:04:05:006_S:] ");
    EXPECT_EQ(MakeSendRecvTimeStamp(1, when), "[2026-01-02 03:04:05:006_R:] ");
    EXPECT_EQ(MakeFileTimeStamp(when), "20260102030405");
    for (int direction : {2, -1, 100})
        EXPECT_EQ(MakeSendRecvTimeStamp(direction, when), QString()) << direction;
}

TEST(TimeStamp, CurrentTimeStampsHaveTheirFixedLengths)
{
    const QString stamp = MakeTimeStamp();
    EXPECT_EQ(stamp.size(), 26);
    EXPECT_TRUE(stamp.startsWith('[') && stamp.endsWith("] "));
    EXPECT_EQ(MakeSendRecvTimeStamp(0).size(), 29);
    EXPECT_EQ(MakeSendRecvTimeStamp(1).mid(24), "_R:] ");
    EXPECT_EQ(MakeSendRecvTimeStamp(2), QString());
    const QString file = MakeFileTimeStamp();
    EXPECT_EQ(file.size(), 14);
    EXPECT_TRUE(std::all_of(file.begin(), file.end(), [](QChar c) { return c.isDigit(); }));
}

TEST(FormatSmsTimestamp, DigitsThatMakeNoTimeAreShownAsInvalidNotAsADate)
{
    const struct {
        const char* digits;
        const char* shown;
    } cases[] = {
        {"24012513453208", "2024/01/25  13:45:32+08"},
        {"02082619374184", "2002/08/26  19:37:41-04"}, // zone sign in bit 3 of its first digit
        {"24022923595956", "2024/02/29  23:59:59+56"}, // a leap day and the widest zone
        {"991231000000D6", "2099/12/31  00:00:00-56"},
        {"00010100000000", "2000/01/01  00:00:00+00"},
        {"FFFFFFFFFFFFFF", "Invalid time stamp (year FF): FFFFFFFFFFFFFF"},
        {"24002513453208", "Invalid time stamp (month 00): 24002513453208"},
        {"24132513453208", "Invalid time stamp (month 13): 24132513453208"},
        {"24010013453208", "Invalid time stamp (day 00): 24010013453208"},
        {"24013213453208", "Invalid time stamp (day 32): 24013213453208"},
        {"23022913453208", "Invalid time stamp (day 29 of month 02): 23022913453208"},
        {"24012524453208", "Invalid time stamp (hour 24): 24012524453208"},
        {"24012513603208", "Invalid time stamp (minute 60): 24012513603208"},
        {"24012513456008", "Invalid time stamp (second 60): 24012513456008"},
        {"2401251345320A", "Invalid time stamp (time zone 0A): 2401251345320A"},
        {"24012513453257", "Invalid time stamp (time zone 57): 24012513453257"},
        {"240125134532F0", "Invalid time stamp (time zone F0): 240125134532F0"},
        {"2A012513453208", "Invalid time stamp (year 2A): 2A012513453208"},
        {"", ""}, // an SMS-SUBMIT has none
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSmsTimestamp(QString::fromLatin1(c.digits)), QString::fromLatin1(c.shown)) << c.digits;
}
