#include "platform/process_end.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
int reportTo = -1;

void laterHandler()
{
    const char text[] = "a handler registered before ran\n";
    (void)!write(reportTo, text, sizeof text - 1);
}

void givingUpHandler()
{
    if (!process_end_after_this_handler())
        _exit(100);
}

enum class Making
{
    fork,
    underscoreFork, // runs no fork handler
    systemCall,     // neither
};

// Makes a child that answers, in its exit status, whether it is a child forked mid-work, then
// (+2) whether it still is once it has begun work of its own.
int childsAnswers(Making making)
{
    pid_t child = -1;
    if (making == Making::fork)
        child = fork();
    else if (making == Making::underscoreFork)
        child = _Fork();
    else
#if defined(SYS_fork)
        child = (pid_t)syscall(SYS_fork);
#else
        child = (pid_t)syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0); // as fork, where there is no fork
#endif
    if (child == 0)
    {
        const bool before = process_is_a_child_forked_mid_work();
        process_end_work_begins();
        const bool after = process_is_a_child_forked_mid_work();
        _exit((before ? 1 : 0) + (after ? 2 : 0));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
} // namespace

// An exit handler that gives up on a thread: the process ends with exit's status once it returns,
// its buffered output written, and no handler registered before it (nor a static destructor) runs.
TEST(ProcessEnd, AfterAHandlerThatGivesUpKeepsExitsStatusAndRunsNothingMore)
{
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(report[0]);
        reportTo = report[1];
        dup2(report[1], STDOUT_FILENO);
        atexit(laterHandler);
        atexit(givingUpHandler);
        printf("buffered output\n"); // a pipe: kept in the buffer until it is flushed
        exit(7);
    }
    close(report[1]);
    std::string printed;
    char buffer[256];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, (size_t)n);
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(printed, "buffered output\n");
}

TEST(ProcessEnd, PatienceIsAFewSecondsForTheWholeEnd)
{
    const int first = process_end_patience_left_ms();
    EXPECT_GE(first, 1000);
    EXPECT_LE(first, 5000);
    usleep(20 * 1000);
    EXPECT_LT(process_end_patience_left_ms(), first);
}

// However the child is made, the count it inherits tells it apart while work went on in its
// parent, and stays so whatever work it begins; a child made with no work going on is a process
// like any other, also once it begins work of its own.
TEST(ProcessEnd, AChildMadeMidWorkByForkUnderscoreForkOrTheSystemCallIsToldApart)
{
    for (Making making : {Making::fork, Making::underscoreFork, Making::systemCall})
    {
        const int k = (int)making;
        EXPECT_EQ(childsAnswers(making), 0) << "no work under way, way " << k;
        {
            ProcessEndWork work;
            EXPECT_FALSE(process_is_a_child_forked_mid_work());
            EXPECT_EQ(childsAnswers(making), 1 + 2) << "work under way, way " << k;
        }
        EXPECT_FALSE(process_is_a_child_forked_mid_work());
        EXPECT_EQ(childsAnswers(making), 0) << "work ended, way " << k;
    }
}
