#include "plugin/gui_channel/QelSimpleGUICommunication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
class Recorder final : public QelGUIMessageListener
{
public:
    void onMessage(const char *data, size_t length) override
    {
        messages.emplace_back(data, length);
    }
    std::vector<std::string> messages;
};

void send(QelGUICommunicationInterface &end, const std::string &message)
{
    end.send(message.data(), message.size());
}

std::string numbered(int i)
{
    return "message " + std::to_string(i);
}
} // namespace

TEST(GUIChannel, MessagesArriveInOrderWithTheirFullLength)
{
    GUIMessageRings rings;
    QelSimpleGUICommunicationForSynth synth(rings);
    QelSimpleGUICommunicationForGUI gui(rings);
    Recorder atGui, atSynth;
    gui.setMessageListener(&atGui);
    synth.setMessageListener(&atSynth);

    send(synth, "a");
    send(synth, "b");
    send(synth, std::string("x\0y\0", 4));
    EXPECT_TRUE(gui.hasPending());
    EXPECT_FALSE(synth.hasPending()); // the other ring
    gui.receive();
    EXPECT_EQ(atGui.messages, (std::vector<std::string>{"a", "b", std::string("x\0y\0", 4)}));
    EXPECT_FALSE(gui.hasPending());

    send(gui, "to synth");
    synth.receive();
    EXPECT_EQ(atSynth.messages, std::vector<std::string>{"to synth"});
    EXPECT_TRUE(atGui.messages.size() == 3);
}

TEST(GUIChannel, EmptyMessagesAreNotSent)
{
    GUIMessageRings rings;
    QelSimpleGUICommunicationForSynth synth(rings);
    QelSimpleGUICommunicationForGUI gui(rings);
    synth.send("abc", 0);
    synth.send(nullptr, 5);
    EXPECT_EQ(rings.ringToGui.writeIndex(), 0);
    EXPECT_FALSE(gui.hasPending());
}

TEST(GUIChannel, AReaderThatFallsBehindLosesWhatItHadNotRead)
{
    GUIMessageRings rings;
    QelSimpleGUICommunicationForSynth synth(rings);
    QelSimpleGUICommunicationForGUI gui(rings);
    Recorder atGui;
    gui.setMessageListener(&atGui);
    for (int i = 1; i <= 1024; ++i)
        send(synth, numbered(i));
    EXPECT_FALSE(gui.hasPending()); // exactly 1,024 behind: nothing seems pending
    gui.receive();
    EXPECT_TRUE(atGui.messages.empty());

    send(synth, numbered(1025));
    gui.receive();
    EXPECT_EQ(atGui.messages, std::vector<std::string>{numbered(1025)});

    atGui.messages.clear();
    for (int i = 1; i <= 1024 + 3; ++i)
        send(synth, numbered(i));
    gui.receive();
    EXPECT_EQ(atGui.messages,
              (std::vector<std::string>{numbered(1025), numbered(1026), numbered(1027)}));
    // Below the limit nothing is lost.
    atGui.messages.clear();
    for (int i = 1; i <= 1023; ++i)
        send(synth, numbered(i));
    gui.receive();
    ASSERT_EQ(atGui.messages.size(), 1023u);
    EXPECT_EQ(atGui.messages.front(), numbered(1));
    EXPECT_EQ(atGui.messages.back(), numbered(1023));
}

TEST(GUIChannel, ReceiveWithoutListenerDropsAndLateEndsSeeNothingOld)
{
    GUIMessageRings rings;
    QelSimpleGUICommunicationForSynth synth(rings);
    QelSimpleGUICommunicationForGUI gui(rings);
    send(synth, "lost");
    gui.receive(); // no listener: the ring is emptied for this reader
    EXPECT_FALSE(gui.hasPending());
    Recorder atGui;
    gui.setMessageListener(&atGui);
    send(synth, "kept");
    gui.receive();
    EXPECT_EQ(atGui.messages, std::vector<std::string>{"kept"});

    send(synth, "before the new end");
    QelSimpleGUICommunicationForGUI late(rings);
    EXPECT_FALSE(late.hasPending());
    EXPECT_TRUE(gui.hasPending());
}

TEST(GUIChannel, ListenersMaySendFromInsideOnMessage)
{
    GUIMessageRings rings;
    QelSimpleGUICommunicationForSynth synth(rings);
    QelSimpleGUICommunicationForGUI gui(rings);
    struct Echo final : QelGUIMessageListener
    {
        QelGUICommunicationInterface *back = nullptr;
        void onMessage(const char *data, size_t length) override
        {
            const std::string reply = "echo " + std::string(data, length);
            back->send(reply.data(), reply.size());
            back->send(data, length); // the same ring it just read, too
        }
    } echo;
    echo.back = &synth;
    synth.setMessageListener(&echo);
    Recorder atGui;
    gui.setMessageListener(&atGui);
    send(gui, "ping");
    synth.receive();
    gui.receive();
    EXPECT_EQ(atGui.messages, (std::vector<std::string>{"echo ping", "ping"}));
}

TEST(GUIChannelThreads, TwoThreadsLoseNothingBelowTheLimit)
{
    GUIMessageRings rings;
    QelSimpleGUICommunicationForSynth synth(rings);
    QelSimpleGUICommunicationForGUI gui(rings);
    constexpr int count = 20000;

    // Each side sends count numbered messages of varied length, never more than 1,000 ahead of
    // what the other side has taken, and takes what the other side sends.
    struct Side final : QelGUIMessageListener
    {
        std::atomic<int> received{0};
        bool inOrder = true;
        void onMessage(const char *data, size_t length) override
        {
            const int n = received.load();
            const std::string expected =
                std::string((size_t)(n % 300), (char)(n % 256)) + numbered(n);
            inOrder = inOrder && std::string(data, length) == expected;
            received.store(n + 1);
        }
    } atSynth, atGui;
    synth.setMessageListener(&atSynth);
    gui.setMessageListener(&atGui);

    auto run = [](QelGUICommunicationInterface &self, Side &mine, Side &theirs)
    {
        for (int i = 0; i < count; ++i)
        {
            while (i - theirs.received.load() >= 1000)
            {
                self.receive();
                std::this_thread::yield();
            }
            const std::string message =
                std::string((size_t)(i % 300), (char)(i % 256)) + numbered(i);
            self.send(message.data(), message.size());
            self.receive();
        }
        while (mine.received.load() < count)
        {
            self.receive();
            std::this_thread::yield();
        }
    };
    std::thread synthThread([&] { run(synth, atSynth, atGui); });
    std::thread guiThread([&] { run(gui, atGui, atSynth); });
    synthThread.join();
    guiThread.join();
    EXPECT_EQ(atSynth.received.load(), count);
    EXPECT_EQ(atGui.received.load(), count);
    EXPECT_TRUE(atSynth.inOrder);
    EXPECT_TRUE(atGui.inOrder);
}
