// The loaders of the binary record files: the QA file (with and without a
// driver, which decides whether the file may take the block's values), the
// ink-drop records, the hardware counters, the factory default positions
// and the factory flash record on its MTD partition.
//
// Input: byte 0 bit 0 set loads the QA file as with a driver; then files,
// each a byte picking the file (modulo 5: tavolinQA.bin, InkDropData.bin,
// HwInfo.bin, factorydefault.bin, the flash partition "/dev/mtd2"), a
// length (u16) and the contents (for the partition, the bytes at the
// factory record's offset); a file not given is absent.
#include "fuzz_support.h"

#include "factory_records.h"
#include "printer_info.h"
#include "printer_status.h"
#include "settings_app.h"
#include "shared_printer_info.h"

#include <memory>

namespace {

CFuzzRoot *g_pRoot = nullptr;

void writeFile(int which, const QByteArray &bytes)
{
    switch (which) {
    case 0: g_pRoot->write(QA_FILE_PATH, bytes); break;
    case 1: g_pRoot->write(INK_DROP_DATA_PATH, bytes); break;
    case 2: g_pRoot->write(HW_INFO_PATH, bytes); break;
    case 3: g_pRoot->write(FACTORY_SETTING_FILE, bytes); break;
    case 4: {
        // A sparse file: the record lies 13 MB into the partition.
        QFile flash(g_pRoot->file(FACTORY_FLASH_DEVICE));
        if (flash.open(QIODevice::WriteOnly | QIODevice::Truncate) && flash.seek(FACTORY_FLASH_OFFSET))
            flash.write(bytes);
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    g_pRoot = FuzzStartWithRoot(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    g_pRoot->reset({"/opt/prj", "/opt2/prj", "/dev"});
    CFuzzInput in(data, size);
    const bool driver = in.u8() & 1;
    while (!in.empty()) {
        const int which = in.u8() % 5;
        writeFile(which, in.bytes(in.u16()));
    }

    g_AppConfig = settings_app();
    g_AppConfig.FactorySettings_load();

    // The driver's block is one the driver filled: not the private one.
    auto block = std::make_unique<_Printer>();
    std::memset(block.get(), 0, sizeof(*block));
    delete g_SharedPrinterInfo;
    g_SharedPrinterInfo = driver ? new CSharedPrinterInfo(block.get(), nullptr) : new CSharedPrinterInfo();
    g_SharedPrinterInfo->loadQaValue();

    CPrinterStatus status;
    status.loadInkDropData();
    status.loadHwInfo();
    // What was loaded goes back through the writers.
    status.saveInkDropData();
    status.saveHwInfo();

    _factory_setting_file_ factory;
    if (ReadFactoryInfo(&factory) == 0)
        SaveFactoryInfo(&factory);

    delete g_SharedPrinterInfo;
    g_SharedPrinterInfo = new CSharedPrinterInfo();
    return 0;
}
