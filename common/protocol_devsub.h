// protocol_devsub.h - device sub-commands carried by CMD_DEV.
//
// Body word 0 of a CMD_DEV frame is the sub-command; its arguments follow as
// 32-bit words from body byte 4 unless a record is named. A reply is a CMD_DEV
// frame of Length 128 whose body word 0 repeats the sub-command, followed by
// the fields listed here and zeros. Only the sub-commands with a reply record
// below answer (and DevSub_GetDebugInfo streams its capture after the frame).
#ifndef TAVOLIN_PROTOCOL_DEVSUB_H
#define TAVOLIN_PROTOCOL_DEVSUB_H

#include <cstddef>
#include <cstdint>

#include "printer_info.h"
#include "protocol_commands.h"
#include "protocol_frame.h"

enum DevSubCommand : uint32_t {
    DevSub_GetID = 3,                      // reply _DevSub_PenDataReply_
    DevSub_SetID = 4,                      // word 2 pen ID, body byte 12 ID bit count
    DevSub_GetMotorParam = 5,              // reply _DevSub_MotorParam_
    DevSub_SetMotorParam = 6,              // request _DevSub_MotorParam_
    DevSub_MotorStart = 7,
    DevSub_MotorReturn = 8,
    DevSub_MotorStop = 9,
    DevSub_MotorEncZeroSet = 10,
    DevSub_MotorMove2Pos = 11,
    DevSub_GetDebugCnt = 13,               // reply _DevSub_DebugCntReply_
    DevSub_GetDebugInfo = 14,              // reply _DevSub_DebugInfoReply_, then the capture
    DevSub_SetPosMode = 16,                // word 1 mode
    DevSub_DoAction = 17,                  // word 1 action code
    DevSub_GetSensor = 18,                 // reply _DevSub_SensorReply_
    DevSub_SaveLog = 26,                   // reply _DevSub_SaveLogReply_
    DevSub_SetPrintPos = 27,               // words 1 left, 2 right, 3 start, 5 load, 6 cut, 7 feed
    DevSub_UpdateIniSettings = 28,
    DevSub_PruTest = 29,
    DevSub_FhuTest = 30,
    DevSub_FhuFeed = 31,                   // sent by the panels; the server ignores it
    DevSub_InkDropDataInit = 32,
    DevSub_ReloadSettings = 33,
    DevSub_SetPruSpeed = 34,               // word 2 carriage speed
    DevSub_GetTsrTemp = 35,                // reply _DevSub_TsrTempReply_
    DevSub_GetPositionInfo = 36,           // reply _DevSub_PositionInfo_
    DevSub_SetPositionInfo = 37,           // request _DevSub_PositionInfo_
    DevSub_SaveFactoryPositionInfo = 38,   // request _DevSub_PositionInfo_
    DevSub_NozzlePatternPrint = 39,        // word 1 job type
};

#pragma pack(push, 1)

// Carriage motion values, exchanged with the driver's PWM_data record: reply
// to DevSub_GetMotorParam, request DevSub_SetMotorParam.
struct _DevSub_MotorParam_ {
    int32_t SubCmd;           // 0
    int32_t Busy;             // 4: PWM_data busy
    int32_t accel_speed;      // 8
    int32_t accel_distance;   // 12
    int32_t moving_speed;     // 16
    int32_t sKp;              // 20
    int32_t sKi;              // 24
    int32_t sKd;              // 28
    int32_t pwm_duty;         // 32
    int32_t StartPos;         // 36: PWM_data start_position
    int32_t EndPos;           // 40: PWM_data end_position
    int32_t EncPosition;      // 44: PWM_data enc_position
};

// Print positions and feed amount (the settings LEFTFSPOS, RIGHTFSPOS,
// STARTPRINTINGPOS, LOADPOS, CUTPOS, FEEDAMOUNT): reply to
// DevSub_GetPositionInfo, request of DevSub_SetPositionInfo and
// DevSub_SaveFactoryPositionInfo.
struct _DevSub_PositionInfo_ {
    int32_t SubCmd;           // 0
    int32_t LeftPos;          // 4
    int32_t RightPos;         // 8
    int32_t StartPrintingPos; // 12
    int32_t LoadPos;          // 16
    int32_t CutPos;           // 20
    int32_t FeedAmount;       // 24
};

// Raw bytes after the reply to DevSub_GetDebugInfo: one word that carries
// nothing, then the driver's servo capture, channel by channel.
struct _DevSub_GetDebugInfo_Extra_ {
    uint32_t Reserved;                                        // 0
    int32_t Capture[PI_CAPTURE_AREAS][PI_CAPTURE_AREA_WORDS]; // 4
};

// Reply bodies.

// DevSub_GetID: the shared block's pen data area at the same relative
// positions (body byte 4 + n = pen byte n); its padding bytes are sent as zero.
struct _DevSub_PenDataReply_ {
    int32_t SubCmd;           // 0
    struct pen_data Pen;      // 4
};

// DevSub_GetDebugCnt: samples stored per capture channel.
struct _DevSub_DebugCntReply_ {
    int32_t SubCmd;               // 0
    struct debug_count Counts;    // 4
};

// DevSub_GetDebugInfo: the length of the raw bytes that follow the frame.
struct _DevSub_DebugInfoReply_ {
    int32_t SubCmd;           // 0
    uint32_t ExtraLength;     // 4: DEBUG_INFO_EXTRA_SIZE
};

// DevSub_GetSensor: the driver's sensor answer in its order (service-station
// home, carriage home, black mark, roll, paper edge left, right, spot, cover,
// gap, encoder position).
struct _DevSub_SensorReply_ {
    int32_t SubCmd;           // 0
    uint16_t iValues[10];     // 4
};

// DevSub_SaveLog: 0 saved, otherwise an error code.
struct _DevSub_SaveLogReply_ {
    int32_t SubCmd;           // 0
    int32_t Result;           // 4
};

// DevSub_GetTsrTemp.
struct _DevSub_TsrTempReply_ {
    int32_t SubCmd;           // 0
    int32_t Tsr;              // 4: pen data byte 26, zero-extended
    int32_t Temperature;      // 8: the temperature the driver read last (word 0 of its record)
};

#pragma pack(pop)

// PWM_data word carried in each word 1..11 of _DevSub_MotorParam_.
constexpr int DEVSUB_MOTORPARAM_PWM_WORD[11] = {14, 0, 1, 2, 3, 4, 5, 7, 9, 10, 12};

PROTO_CHECK_SIZE(_DevSub_MotorParam_, 48);
PROTO_CHECK_OFFSET(_DevSub_MotorParam_, SubCmd, 0);
PROTO_CHECK_OFFSET(_DevSub_MotorParam_, Busy, 4);
PROTO_CHECK_OFFSET(_DevSub_MotorParam_, accel_speed, 8);
PROTO_CHECK_OFFSET(_DevSub_MotorParam_, accel_distance, 12);
PROTO_CHECK_OFFSET(_DevSub_MotorParam_, moving_speed, 16);
PROTO_CHECK_OFFSET(_DevSub_MotorParam_, sKp, 20);
PROTO_CHECK_OFFSET(_DevSub_MotorParam_, sKi, 24);
PROTO_CHECK_OFFSET(_DevSub_MotorParam_, sKd, 28);
PROTO_CHECK_OFFSET(_DevSub_MotorParam_, pwm_duty, 32);
PROTO_CHECK_OFFSET(_DevSub_MotorParam_, StartPos, 36);
PROTO_CHECK_OFFSET(_DevSub_MotorParam_, EndPos, 40);
PROTO_CHECK_OFFSET(_DevSub_MotorParam_, EncPosition, 44);

// The word table agrees with the driver's names for those words.
#define PROTO_CHECK_PWM_WORD(slot, field) \
    static_assert(DEVSUB_MOTORPARAM_PWM_WORD[(slot) - 1] * 4 == offsetof(struct PWM_data, field), \
                  "_DevSub_MotorParam_ word " #slot " is PWM_data." #field)
PROTO_CHECK_PWM_WORD(1, busy);
PROTO_CHECK_PWM_WORD(2, accel_speed);
PROTO_CHECK_PWM_WORD(3, accel_distance);
PROTO_CHECK_PWM_WORD(4, moving_speed);
PROTO_CHECK_PWM_WORD(5, sKp);
PROTO_CHECK_PWM_WORD(6, sKi);
PROTO_CHECK_PWM_WORD(7, sKd);
PROTO_CHECK_PWM_WORD(8, pwm_duty);
PROTO_CHECK_PWM_WORD(9, start_position);
PROTO_CHECK_PWM_WORD(10, end_position);
PROTO_CHECK_PWM_WORD(11, enc_position);
#undef PROTO_CHECK_PWM_WORD

PROTO_CHECK_SIZE(_DevSub_PositionInfo_, 28);
PROTO_CHECK_OFFSET(_DevSub_PositionInfo_, SubCmd, 0);
PROTO_CHECK_OFFSET(_DevSub_PositionInfo_, LeftPos, 4);
PROTO_CHECK_OFFSET(_DevSub_PositionInfo_, RightPos, 8);
PROTO_CHECK_OFFSET(_DevSub_PositionInfo_, StartPrintingPos, 12);
PROTO_CHECK_OFFSET(_DevSub_PositionInfo_, LoadPos, 16);
PROTO_CHECK_OFFSET(_DevSub_PositionInfo_, CutPos, 20);
PROTO_CHECK_OFFSET(_DevSub_PositionInfo_, FeedAmount, 24);

PROTO_CHECK_SIZE(_DevSub_GetDebugInfo_Extra_, DEBUG_INFO_EXTRA_SIZE);
PROTO_CHECK_OFFSET(_DevSub_GetDebugInfo_Extra_, Capture, 4);
static_assert(sizeof(_DevSub_GetDebugInfo_Extra_::Capture) == PI_CAPTURE_SIZE,
              "the capture is the driver's whole capture area");

PROTO_CHECK_SIZE(_DevSub_PenDataReply_, 68);
PROTO_CHECK_OFFSET(_DevSub_PenDataReply_, Pen, 4);
PROTO_CHECK_OFFSET(_DevSub_PenDataReply_, Pen.temperature, 4 + 26);

PROTO_CHECK_SIZE(_DevSub_DebugCntReply_, 44);
PROTO_CHECK_OFFSET(_DevSub_DebugCntReply_, Counts, 4);

PROTO_CHECK_SIZE(_DevSub_DebugInfoReply_, 8);
PROTO_CHECK_OFFSET(_DevSub_DebugInfoReply_, ExtraLength, 4);

PROTO_CHECK_SIZE(_DevSub_SensorReply_, 24);
PROTO_CHECK_OFFSET(_DevSub_SensorReply_, iValues, 4);
static_assert(sizeof(_DevSub_SensorReply_::iValues) == sizeof(struct sensor_answer),
              "iValues holds the driver's whole sensor answer");
static_assert(offsetof(struct sensor_answer, svc_home) == 0 * 2 &&
                  offsetof(struct sensor_answer, roll) == 3 * 2 &&
                  offsetof(struct sensor_answer, encoder_pos) == 9 * 2,
              "iValues[n] is the driver's sensor value n");

PROTO_CHECK_SIZE(_DevSub_SaveLogReply_, 8);
PROTO_CHECK_OFFSET(_DevSub_SaveLogReply_, Result, 4);

PROTO_CHECK_SIZE(_DevSub_TsrTempReply_, 12);
PROTO_CHECK_OFFSET(_DevSub_TsrTempReply_, Tsr, 4);
PROTO_CHECK_OFFSET(_DevSub_TsrTempReply_, Temperature, 8);

#endif  // TAVOLIN_PROTOCOL_DEVSUB_H
