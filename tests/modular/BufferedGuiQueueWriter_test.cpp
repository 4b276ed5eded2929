/*
 * Checks which reports the writer keeps, as records of module, id and float value, and what
 * becomes of the others. A probe module supplies the index that ends up in a record, while
 * ready-made messages carry their own module number. Records gather in order of arrival until
 * clear() is called, and the tests read them back through count() and data().
 */
#include "modular/BufferedGuiQueueWriter.h"
#include "modular/wires.h"
#include "tests/modular/probe_module.h"
#include "tests/modular/test_parameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
struct ModuleFree
{
    void operator()(t_module *m) const { module_free(m); }
};
typedef std::unique_ptr<t_module, ModuleFree> ModulePtr;

ModulePtr indexed_probe(int index)
{
    ModulePtr m(probe_new("p"));
    m->index = index;
    return m;
}

// The braces zero the value and ownership fields, so a test sets just those it needs.
t_message message_of(int kind, int module, int id)
{
    t_message message{};
    message.kind = kind;
    message.module = module;
    message.id = id;
    return message;
}
} // namespace

TEST(BufferedGuiQueueWriter, NumericReportsBecomeFloatRecords)
{
    auto writer = std::make_unique<BufferedGuiQueueWriter>();
    ModulePtr m = indexed_probe(17);
    writer->writeInt(m.get(), 4, 3);
    writer->writeFloat(m.get(), 5, 0.25f);
    t_message i = message_of(MESSAGE_MIDI_INT, 9, 6);
    i.value.i = 127;
    writer->write(i);
    t_message f = message_of(MESSAGE_MIDI_FLOAT, 10, 7);
    f.value.f = 63.5f;
    writer->write(f);
    writer->writeString(m.get(), 8, "ignored"); // kind 3: nothing kept, the copy is released
    // A plain value is dropped although it carries a number, so four of the seven reports in this
    // test are kept.
    t_message plain = message_of(MESSAGE_VALUE, 11, 9);
    plain.value.f = 1.0f;
    writer->write(plain);
    t_message bytes = message_of(MESSAGE_BYTES, 12, 10);
    bytes.value.p = new std::string("owned");
    // The flag hands the string over with the message, which is why the test does not delete it.
    bytes.owns.flag = 1;
    writer->write(bytes); // released, not stored (AddressSanitizer sees a leak otherwise)

    ASSERT_EQ(writer->count(), 4u);
    // Integers arrive as floats, 3 as 3.0. These values are exact in binary, so plain equality is
    // enough.
    const BufferedGuiQueueWriter::Record expected[] = {
        {17, 4, 3.0f}, {17, 5, 0.25f}, {9, 6, 127.0f}, {10, 7, 63.5f}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(writer->data()[k].module, expected[k].module) << k;
        EXPECT_EQ(writer->data()[k].id, expected[k].id) << k;
        EXPECT_EQ(writer->data()[k].value, expected[k].value) << k;
    }
}

TEST(BufferedGuiQueueWriter, DropsThe1025thReportUntilCleared)
{
    auto writer = std::make_unique<BufferedGuiQueueWriter>();
    ModulePtr m = indexed_probe(1);
    for (int k = 0; k < 1024; ++k)
        writer->writeInt(m.get(), k, k);
    // The buffer is full at 1024 records. Both ways in are tried, and the last record must still
    // be id 1023: new reports are dropped and old ones are not overwritten.
    writer->writeFloat(m.get(), 5000, 1.0f);
    t_message late = message_of(MESSAGE_MIDI_INT, 1, 5001);
    writer->write(late);
    ASSERT_EQ(writer->count(), 1024u);
    EXPECT_EQ(writer->data()[1023].id, 1023);
    EXPECT_EQ(writer->data()[1023].value, 1023.0f);

    writer->clear(); // the next chunk
    EXPECT_EQ(writer->count(), 0u);
    writer->writeFloat(m.get(), 42, 2.5f);
    ASSERT_EQ(writer->count(), 1u);
    EXPECT_EQ(writer->data()[0].id, 42);
    EXPECT_EQ(writer->data()[0].value, 2.5f);
}

TEST(BufferedGuiQueueWriter, QueryResultPostsWhatTheModuleLeft)
{
    auto writer = std::make_unique<BufferedGuiQueueWriter>();
    ModulePtr m = indexed_probe(3);
    auto gain = number_parameter(2, "gain", 0.5f);
    module_add_parameter(m.get(), gain.get(), 0);
    auto text = std::make_unique<BytesParameter>(4, "text");
    module_add_parameter(m.get(), text.get(), 0);

    writer->writeQueryResult(m.get(), 2);  // answered: kind 2 with the MIDI-scale value
    writer->writeQueryResult(m.get(), 99); // unknown: the message stays kind 1 with value 0
    writer->writeQueryResult(m.get(), 4);  // a byte string answer is not a number: nothing
    ASSERT_EQ(writer->count(), 2u);
    EXPECT_EQ(writer->data()[0].module, 3);
    EXPECT_EQ(writer->data()[0].id, 2);
    EXPECT_EQ(writer->data()[0].value, gain->getMidiValueFloat());
    EXPECT_EQ(writer->data()[1].id, 99);
    EXPECT_EQ(writer->data()[1].value, 0.0f);

    // Replaces the probe's own lookup, which works because a lambda without captures converts to a
    // plain function pointer. The integer 100 it leaves is stored as 100.0.
    m->get_parameter = [](t_module *, int, t_message *out)
    {
        out->kind = MESSAGE_MIDI_INT;
        out->value.i = 100;
        return 1; // "not found", yet the message is posted as the module left it
    };
    writer->writeQueryResult(m.get(), 7);
    ASSERT_EQ(writer->count(), 3u);
    EXPECT_EQ(writer->data()[2].value, 100.0f);
}
