/*
 * Tests QtMessageBoxService. It maps MB_ flags to QMessageBox buttons, an icon and a default
 * button, and maps the clicked button to an ID answer. Show must also work from a worker thread:
 * the box appears on the UI thread while the worker blocks until it is answered. Show runs a modal
 * loop on the test thread, so each Show test starts a QTimer that polls every 10 ms for the active
 * modal widget and answers it from inside that loop.
 */
#include "shell/QtMessageBoxService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

using namespace ulv;

TEST(QtMessageBoxService, FlagsMapToButtonsAndIcons)
{
    struct Case {
        unsigned flags;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {MB_OK, QMessageBox::Ok, QMessageBox::NoIcon},
        {MB_OKCANCEL | MB_ICONWARNING, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Warning},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question},
        {MB_YESNOCANCEL | MB_ICONINFORMATION, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
            QMessageBox::Information},
        {MB_OK | MB_ICONERROR, QMessageBox::Ok, QMessageBox::Critical},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QtMessageBoxService::ButtonsFor(c.flags), c.buttons) << c.flags;
        EXPECT_EQ(QtMessageBoxService::IconFor(c.flags), c.icon) << c.flags;
    }
    // Without MB_DEFBUTTON2 no default is set. With it, the second button of the set becomes the
    // default, and an OK-only box has no second button, so it again gets none.
    const struct {
        unsigned flags;
        QMessageBox::StandardButton button;
    } defaults[] = {
        {MB_YESNO, QMessageBox::NoButton},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, QMessageBox::No},
        {MB_OKCANCEL | MB_DEFBUTTON2, QMessageBox::Cancel},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, QMessageBox::No},
        {MB_OK | MB_DEFBUTTON2, QMessageBox::NoButton},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(QtMessageBoxService::DefaultButtonFor(d.flags), d.button) << d.flags;
    EXPECT_EQ(QtMessageBoxService::AnswerFor(QMessageBox::Ok), IDOK);
    EXPECT_EQ(QtMessageBoxService::AnswerFor(QMessageBox::Cancel), IDCANCEL);
    EXPECT_EQ(QtMessageBoxService::AnswerFor(QMessageBox::Yes), IDYES);
    EXPECT_EQ(QtMessageBoxService::AnswerFor(QMessageBox::No), IDNO);
}

TEST(QtMessageBoxService, AWorkersBoxShowsOnTheUiThreadAndWaitsForTheAnswer)
{
    QtMessageBoxService service;
    std::atomic<int> answer{0};
    QString text, title;
    // -1 marks that the timer never ran. 0 from the timer shows the worker had not returned while
    // the box was up.
    int answerWhileShown = -1;
    // The box runs its own loop on this thread; the timer answers it from there.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        text = box->text();
        title = box->windowTitle();
        answerWhileShown = answer.load();
        // Clicking No ends the box's loop, and Show then returns IDNO to the worker.
        box->button(QMessageBox::No)->click();
    });
    poll.start(10);
    // answer stays 0 until Show returns on the worker thread.
    std::thread worker([&] { answer = service.Show("Please make sure to exit?", "Ulvenscope", MB_YESNO); });
    // qWaitFor processes events, so the box can be shown on this thread. It gives up after 5
    // seconds.
    const bool answered = QTest::qWaitFor([&] { return answer.load() != 0; }, 5000);
    // The worker is joined before any assert can return early while it is still running.
    worker.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(text, "Please make sure to exit?");
    EXPECT_EQ(title, "Ulvenscope");
    EXPECT_EQ(answerWhileShown, 0) << "the worker waits for the answer";
    EXPECT_EQ(answer.load(), IDNO);
}

TEST(QtMessageBoxService, EscapeOnAPlainBoxAnswersOk)
{
    QtMessageBoxService service;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            poll.stop();
            // Escape on an OK-only box still answers IDOK.
            QTest::keyClick(box, Qt::Key_Escape);
        }
    });
    poll.start(10);
    EXPECT_EQ(service.Show("Success to save parameters!", "Ulvenscope", MB_OK), IDOK);
}

TEST(QtMessageBoxService, EnterOnAQuestionWithTheSecondButtonAsDefaultAnswersNo)
{
    QtMessageBoxService service;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            poll.stop();
            // Return picks the default button, here No because of MB_DEFBUTTON2.
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    poll.start(10);
    EXPECT_EQ(service.Show("Delete?", "Ulvenscope", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
}
