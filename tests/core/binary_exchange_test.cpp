// Whole exchanges in binary mode: frames without the Host Link envelope, answered in the Host
// Link reply form, and written values that reach the image before the reply.
#include "exchange_fixture.h"

#include <gtest/gtest.h>

namespace {

class BinaryExchange : public ExchangeFixture {
protected:
    BinaryExchange() { info.binaryMode = 1; }
};

TEST_F(BinaryExchange, ReadIsAnsweredAndDecodedWithoutAModeChange) {
    unit().setWord('D', 100, 0x1234);
    unit().setWord('D', 101, 0xABCD);
    d->AddListReadVar(request(0, 10, 100, 2));
    const Step s = step();
    EXPECT_EQ(s.frame, QByteArray::fromHex("1600000000000a000000640002000000000000000086"));
    EXPECT_EQ(s.reply, QByteArray("@00RD001234ABCD56*\r"));
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(d->LocalImage.dmImage[100], 0x1234);
    EXPECT_EQ(d->LocalImage.dmImage[101], 0xABCD);
    EXPECT_TRUE(d->stationModeMap.isEmpty());
    EXPECT_EQ(unit().modeChanges, 0);
}

TEST_F(BinaryExchange, StatusReadExpectsEightCharactersPerGroup) {
    unit().setFlag(8, true);
    unit().setFlag(17, true);
    d->AddListReadVar(request(0, 4, 8, 2));
    const SendFrame *f = d->ComCommunication();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->replyLength, 27);
    const QByteArray reply = line.transact(f->frame);
    EXPECT_EQ(reply, QByteArray("@00RG00100000000100000055*\r"));
    EXPECT_EQ(d->DataCom(&reply, reply.size())->resultCode, 1);
    EXPECT_EQ(d->LocalImage.tcFlagImage4[1], 0x01);
    EXPECT_EQ(d->LocalImage.tcFlagImage4[2], 0x02);
}

TEST_F(BinaryExchange, RepliesAreJudgedByTheirFcs) {
    info.retryLimit = 0;
    d->AddListReadVar(request(0, 10, 100, 1));
    unit().failNext(plc::Fault::BadFcs);
    EXPECT_EQ(step().result, 11);
    EXPECT_EQ(d->LocalImage.dmImage[100], 0);
}

TEST_F(BinaryExchange, WrittenValueIsInTheImageEvenWhenTheReplyFails) {
    info.retryLimit = 0;
    d->AddListWriteVar(wordWrite(10, 100, QByteArray::fromHex("3412")), 1);
    const SendFrame *f = d->ComCommunication();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->frame, QByteArray::fromHex("1800010000000a00000064000100000000000000003412ce"));
    QByteArray out;
    ASSERT_EQ(d->GetRegisterData(10, "100", 0, out, 1), 1);
    EXPECT_EQ(out, QByteArray::fromHex("3412")) << "before any reply";
    EXPECT_EQ(d->DataCom(nullptr, 0)->resultCode, 41);
    out.clear();
    ASSERT_EQ(d->GetRegisterData(10, "100", 0, out, 1), 1);
    EXPECT_EQ(out, QByteArray::fromHex("3412")) << "the failed reply takes nothing back";
    EXPECT_TRUE(d->writeList.isEmpty());
}

TEST_F(BinaryExchange, WritesReachTheUnit) {
    d->AddListWriteVar(wordWrite(10, 100, QByteArray::fromHex("34127856")), 1);
    d->AddListWriteVar(bitWrite(1, 197, 1), 1);
    const std::vector<Step> steps = drain();
    ASSERT_EQ(steps.size(), 2u) << "one frame per write, the bit write included";
    for (const Step &s : steps)
        EXPECT_EQ(s.result, 1);
    EXPECT_EQ(steps[0].reply, QByteArray("@00WD0053*\r"));
    EXPECT_EQ(unit().word('D', 100), 0x1234);
    EXPECT_EQ(unit().word('D', 101), 0x5678);
    EXPECT_EQ(unit().word('H', 12), 0x0020);
}

// A bit write given up at its read half leaves the frame counters at "1 of 2 expected, none
// done"; a binary write built after the switch to binary frames is one frame all the same, so
// its reply retires it and it is sent once.
TEST(BinaryAfterHostLink, WriteAfterAnAbandonedBitWriteIsSentOnce) {
    ComInfo info{};
    info.blockSize = 10;
    info.retryLimit = 0;
    Omron_C_CPM_Series d;
    d.SetComInfo(&info);
    plc::Line line;
    line.add(0);
    auto round = [&]() -> int {
        const SendFrame *f = d.ComCommunication();
        if (!f)
            return -1;
        const QByteArray reply = line.transact(f->frame);
        return d.DataCom(&reply, reply.size())->resultCode;
    };
    VarInfo bit; // bit 5 of HR word 12
    bit.direction = 1;
    bit.areaType = 1;
    bit.address = 197;
    bit.count = 1;
    bit.data = QByteArray(1, 1);
    ASSERT_EQ(d.AddListWriteVar(bit, 0), 1);
    ASSERT_EQ(round(), 1); // "SC02"
    ASSERT_NE(d.ComCommunication(), nullptr); // the read half
    EXPECT_EQ(d.DataCom(nullptr, 0)->resultCode, 41); // given up
    ASSERT_EQ(info.framesExpected, 2);

    info.binaryMode = 1;
    VarInfo w;
    w.direction = 1;
    w.areaType = 10;
    w.address = 100;
    w.count = 1;
    w.data = QByteArray::fromHex("3412");
    ASSERT_EQ(d.AddListWriteVar(w, 1), 1);
    int sent = 0;
    for (int i = 0; i < 4 && !d.writeList.isEmpty(); ++i) {
        const SendFrame *f = d.ComCommunication();
        ASSERT_NE(f, nullptr);
        ++sent;
        const QByteArray reply("@00WD0053*\r");
        EXPECT_EQ(d.DataCom(&reply, reply.size())->resultCode, 1);
    }
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(d.writeList.isEmpty());
}

} // namespace
