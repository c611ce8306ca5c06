// factory_records.h - the two factory records the programs share.
//
// _factory_flash_info_ is the record the serial-number screen writes into
// flash (MTD partition "/dev/mtd2" at 0xCF0000); the settings store keeps a
// copy of its first 29 bytes. _factory_setting_file_ is the file of factory
// default positions, written by the print server and read by the alignment
// screens.
#ifndef TAVOLIN_FACTORY_RECORDS_H
#define TAVOLIN_FACTORY_RECORDS_H

#include <cstddef>
#include <cstdint>

#define FACTORY_FLASH_DEVICE        "/dev/mtd2"
#define FACTORY_FLASH_OFFSET        0xCF0000
#define FACTORY_FLASH_SIZE          2048
#define FACTORY_SERIAL_LEN          27      // "sn:" + serial + "\n", zero-padded
#define FACTORY_FLASH_HEAD_LEN      29      // the bytes the programs use
#define FACTORY_FLASH_OLDER_HEAD_LEN 28     // the bytes the older panel copies

#define FACTORY_SETTING_FILE        "/opt/prj/factorydefault.bin"
#define FACTORY_SETTING_VERSION     1
#define FACTORY_SETTING_SIZE        36

#pragma pack(push, 1)

// The bytes of the flash record that the programs use; the settings store
// holds one and sends it to the driver unchanged (record 152).
struct _factory_flash_head_ {
    char    serial[FACTORY_SERIAL_LEN];   // 0: not terminated when it fills the field
    uint8_t bm_adc;                       // 27: 1 = black mark read through the ADC
    uint8_t driver_ic;                    // 28: motor driver IC type
};

struct _factory_flash_info_ {
    struct _factory_flash_head_ head;     // 0
    uint8_t rsv[FACTORY_FLASH_SIZE - FACTORY_FLASH_HEAD_LEN];  // zero
};

// Little-endian 32-bit words.
struct _factory_setting_file_ {
    int32_t iVersion;             // 0: FACTORY_SETTING_VERSION
    int32_t iSize;                // 4: FACTORY_SETTING_SIZE
    int32_t iSubCmd;              // 8: the device sub-command that wrote it (38)
    int32_t iLeftPos;             // 12: LEFTFSPOS
    int32_t iRightPos;            // 16: RIGHTFSPOS
    int32_t iStartPrintingPos;    // 20: STARTPRINTINGPOS
    int32_t iLoadPos;             // 24: LOADPOS
    int32_t iCutPos;              // 28: CUTPOS
    int32_t iFeedAmount;          // 32: FEEDAMOUNT
};

#pragma pack(pop)

static_assert(sizeof(_factory_flash_head_) == FACTORY_FLASH_HEAD_LEN, "factory flash head size");
static_assert(offsetof(_factory_flash_head_, bm_adc) == 27, "factory flash bm_adc offset");
static_assert(offsetof(_factory_flash_head_, driver_ic) == 28, "factory flash driver_ic offset");
static_assert(sizeof(_factory_flash_info_) == FACTORY_FLASH_SIZE, "factory flash record size");
static_assert(sizeof(_factory_setting_file_) == FACTORY_SETTING_SIZE, "factory setting file size");
static_assert(offsetof(_factory_setting_file_, iSubCmd) == 8, "factory setting sub-command offset");
static_assert(offsetof(_factory_setting_file_, iLeftPos) == 12, "factory setting left offset");
static_assert(offsetof(_factory_setting_file_, iLoadPos) == 24, "factory setting load offset");
static_assert(offsetof(_factory_setting_file_, iFeedAmount) == 32, "factory setting feed offset");

// Reads the factory default positions: 0 read, -1 cannot open, -2 read
// failed (fewer than 36 bytes), -3 record refused (size word not 36 or
// version word not 1). The bytes read are in the record even on -2 and -3.
int ReadFactoryInfo(_factory_setting_file_ *record);

// Stores the factory default positions on storage: 0 written, -1 cannot
// open, -2 the write or the sync failed.
int SaveFactoryInfo(const _factory_setting_file_ *record);

#endif  // TAVOLIN_FACTORY_RECORDS_H
