// The board's lines carry the names they are given when they are requested
// ("INK PWR", "LED G", ...), not their device-tree property names. Built twice:
// against the kernel the module is developed on and as for the printer's
// 4.19 kernel, which takes lines another way.
#include <gtest/gtest.h>

#include <string>

#include "hostk.h"
#include "lines_shim.h"

namespace {

class Lines : public ::testing::Test {
public:
    static void SetUpTestSuite() { ASSERT_EQ(lines_shim_register(), 0); }

    void TearDown() override { hostk_platform_device_unregister(m_Node); }

    // A node with every line's "<name>-gpio" property, line i on GPIO 100 + i.
    void probe()
    {
        m_Node = hostk_platform_device_new("lines-test", nullptr);
        ASSERT_NE(m_Node, nullptr);
        for (int i = 0; i < lines_shim_count(); i++) {
            std::string prop = std::string(lines_shim_name(i)) + "-gpio";
            ASSERT_EQ(hostk_platform_add_gpio(m_Node, prop.c_str(), 100u + unsigned(i)), 0);
        }
        ASSERT_EQ(hostk_platform_device_register(m_Node), 0);
        ASSERT_TRUE(hostk_platform_device_is_bound(m_Node));
        ASSERT_EQ(lines_shim_result(), 0);
    }

    std::string labelOf(const char *name)
    {
        for (int i = 0; i < lines_shim_count(); i++) {
            if (std::string(lines_shim_name(i)) == name) {
                char label[64] = "";
                EXPECT_TRUE(hostk_gpio_requested(100u + unsigned(i), label, sizeof(label)));
                return label;
            }
        }
        ADD_FAILURE() << "no line " << name;
        return {};
    }

    hostk_pdev *m_Node = nullptr;
};

TEST_F(Lines, EachLineCarriesItsLabel)
{
    probe();
    const struct {
        const char *name;
        const char *label;
    } cases[] = {
        {"ink-pwr", "INK PWR"}, {"led-g", "LED G"},   {"led-y", "LED Y"},
        {"led-r", "LED R"},     {"cut", "CUT"},       {"enc-a", "ENC A"},
        {"enc-err", "ENC Err"}, {"enc-out", "ENC Out"}, {"btn3", "BTN 3"},
        {"svc-ms1", "svc-ms1"}, {"spot-sn", "spot-sn"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(labelOf(c.name), c.label) << c.name;

    // the whole table, each line with the label its entry gives, outputs low
    for (int i = 0; i < lines_shim_count(); i++) {
        char label[64] = "";
        EXPECT_TRUE(hostk_gpio_requested(100u + unsigned(i), label, sizeof(label)));
        EXPECT_STREQ(label, lines_shim_label(i)) << lines_shim_name(i);
    }
    EXPECT_EQ(hostk_gpio_get_output(100 + 24), 0) << "ink-pwr, an output requested low";
    EXPECT_EQ(hostk_gpio_get_output(100 + 53), -1) << "spot-sn, an input";
}

TEST_F(Lines, RemovalGivesEveryLineBack)
{
    probe();
    hostk_platform_device_unregister(m_Node);
    m_Node = nullptr;
    for (int i = 0; i < lines_shim_count(); i++)
        EXPECT_FALSE(hostk_gpio_requested(100u + unsigned(i), nullptr, 0)) << lines_shim_name(i);
}

}  // namespace
