/*
 * Checks the power and thermal tab against a FakePowerProfiles daemon and the dashboard model. The
 * low-power switch moves the daemon between power-saver and whatever profile was in force before.
 * Both switches disable, with a reason shown below them, when their backend is missing. The fan,
 * battery and power cards show only the readings a sample carries. A separate test renders a bare
 * Switch to check that disabling it dims its knob.
 */
#include "views/dashboard/PowerThermalTabView.h"

#include "shared/engines/DashboardTestSupport.h"

#include "support/doubles/FakePowerProfiles.h"
#include "ui/Switch.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(PowerThermalTabViewTest, LowPowerSwitchesTheProfileAndRestoresThePreviousOne)
{
    FakeMachine machine;
    auto model = makeModel(machine);
    FakePowerProfiles daemon(true, QStringLiteral("performance"));
    PowerThermalTabView view(*model, daemon);
    ASSERT_TRUE(view.lowPowerSwitch()->isEnabled());
    EXPECT_FALSE(view.lowPowerSwitch()->isChecked());

    view.lowPowerSwitch()->click();
    // Turning low power on sets the daemon to power-saver and the model's flag together.
    EXPECT_EQ(daemon.active, "power-saver");
    EXPECT_TRUE(model->isLowPowerModeEnabled());
    EXPECT_TRUE(view.lowPowerSwitch()->isChecked());

    view.lowPowerSwitch()->click();
    // Turning it off restores the profile captured when it was turned on; the two clicks make
    // exactly two daemon changes.
    EXPECT_EQ(daemon.active, "performance"); // what was in force before, not a fixed profile
    EXPECT_FALSE(model->isLowPowerModeEnabled());
    EXPECT_EQ(daemon.changes, 2);
}

TEST(PowerThermalTabViewTest, SwitchShowsAPowerSaverAlreadyInForce)
{
    FakeMachine machine;
    auto model = makeModel(machine);
    FakePowerProfiles daemon(true, QStringLiteral("power-saver"));
    PowerThermalTabView view(*model, daemon);
    view.show();
    // With power-saver already in force the switch starts on; no earlier profile was captured, so
    // turning it off falls back to balanced.
    EXPECT_TRUE(view.lowPowerSwitch()->isChecked());
    view.lowPowerSwitch()->click();
    EXPECT_EQ(daemon.active, "balanced");
}

TEST(PowerThermalTabViewTest, WithoutDaemonOrFanControlTheSwitchesAreDisabled)
{
    FakeMachine machine;
    auto model = makeModel(machine);
    FakePowerProfiles none(false);
    PowerThermalTabView view(*model, none);
    EXPECT_FALSE(view.lowPowerSwitch()->isEnabled());
    EXPECT_FALSE(view.lowPowerSwitch()->toolTip().isEmpty());
    // The model must stay untouched, since a disabled button emits no click.
    view.lowPowerSwitch()->click(); // a disabled switch does nothing
    EXPECT_FALSE(model->isLowPowerModeEnabled());
    EXPECT_FALSE(view.turboSwitch()->isEnabled());
    EXPECT_EQ(view.turboSwitch()->toolTip(), "Fan control is not available on this machine");
    // The reasons show below the switches, not only in their tool tips.
    EXPECT_EQ(view.turboReason(), "Fan control is not available on this machine");
    EXPECT_EQ(view.lowPowerReason(), "Low-power mode needs power-profiles-daemon, which is not running");

    FakePowerProfiles daemon(true, QStringLiteral("balanced"));
    PowerThermalTabView usable(*model, daemon);
    EXPECT_TRUE(usable.lowPowerSwitch()->isEnabled());
    // An empty reason leaves the label below the switch with nothing to show.
    EXPECT_EQ(usable.lowPowerReason(), QString());
}

TEST(PowerThermalTabViewTest, ASwitchOutOfUseFadesItsKnobToo)
{
    Switch toggle;
    toggle.resize(toggle.sizeHint());
    // Drawn on nothing, so that what the switch paints is seen apart from any background.
    const auto knob = [&toggle] {
        QImage image(toggle.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // Rendered onto a transparent image, so the pixel's alpha and lightness come from the
        // switch alone.
        toggle.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.pixelColor(11, 11); // the knob's centre while off
    };
    const QColor enabled = knob();
    toggle.setEnabled(false);
    const QColor disabled = knob();
    // The knob counts as faded when alpha times lightness falls below 60% of the enabled value.
    EXPECT_LT(disabled.alpha() * disabled.lightnessF(), 0.6 * enabled.alpha() * enabled.lightnessF());
}

TEST(PowerThermalTabViewTest, FanAndBatteryCards)
{
    FakeMachine machine;
    auto model = makeModel(machine);
    FakePowerProfiles none(false);
    PowerThermalTabView view(*model, none);
    view.show();
    model->publishSample({});
    // An empty sample has no fan list, so the card shows the dash rather than a zero speed.
    EXPECT_EQ(view.fanText(), "Fan Speed: —"); // no fan readings: no invented speed
    EXPECT_FALSE(view.isFanSymbolActive());
    EXPECT_EQ(view.batteryText(), "—");
    EXPECT_EQ(view.powerText(), "—"); // an estimate, not a reading
    // Nothing is claimed of fans or consumption the machine gives no reading of.
    EXPECT_EQ(view.fanCaption(), "No fan sensor found on this machine");
    EXPECT_EQ(view.powerCaption(), "No power reading on this machine");

    DashboardSample s;
    s.fanRPMs = {0.0};
    platform::BatteryStatus battery;
    battery.currentCapacity = 64;
    s.battery = battery;
    model->publishSample(s);
    EXPECT_EQ(view.fanText(), "Fan Speed: 0 RPM");
    EXPECT_FALSE(view.isFanSymbolActive());
    // A single fan reading 0 still counts as a fan: the caption names the firmware control, yet
    // the symbol stays idle.
    EXPECT_EQ(view.fanCaption(), "Firmware Dynamic System Control"); // a fan that reads 0 is still a fan
    s.power = DashboardSample::Power {4.5, 0.5};
    model->publishSample(s);
    // The two power parts add up: 4.5 + 0.5 = 5.00 W.
    EXPECT_EQ(view.powerText(), "5.00 W");
    EXPECT_EQ(view.powerCaption(), "Live SoC Consumption");
    // The reset is never published, so the battery texts still come from the sample with the 64%
    // charge.
    s.power.reset();
    EXPECT_EQ(view.batteryText(), "64%");
    EXPECT_EQ(view.chargingText(), "Discharging");

    s.fanRPMs = {1450.7, 3000.0};
    model->publishSample(s);
    // 1450.7 shows as 1450, cut rather than rounded; the 3000 RPM second fan is not the figure
    // shown.
    EXPECT_EQ(view.fanText(), "Fan Speed: 1450 RPM");
    EXPECT_TRUE(view.isFanSymbolActive());
    EXPECT_EQ(view.fanCaption(), "Firmware Dynamic System Control");
}
