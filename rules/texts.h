#pragma once

#include <array>
#include <string_view>

// The words the game writes on the window.
namespace texts {

inline constexpr std::string_view kIdle = "準備"; // panels before the first round; the resting Prepare caption
inline constexpr std::string_view kReady = "準備完了";
inline constexpr std::string_view kRunning = "計算中";
inline constexpr std::string_view kMeasured = "計測完了"; // a stop while results are hidden
inline constexpr std::string_view kArmed = "スタート";    // the next Prepare starts the countdown
inline constexpr std::string_view kCountingDown = "初めからボタン";
inline constexpr std::array<std::string_view, 4> kCountdown = {"４秒前", "３秒前", "２秒前", "１秒前"};
inline constexpr std::string_view kStarted = "実行中";
inline constexpr std::string_view kDefaultTarget = "30";
inline constexpr std::string_view kTargetRefused = "挑戦時間には整数の秒数を入力してください";
inline constexpr std::string_view kTargetOutOfRange
    = "挑戦時間は-2147483648から2147483647までの整数の秒数で入力してください";
// The result boxes' names, in the order of ResultBox, by which the results are said.
inline constexpr std::array<std::string_view, 4> kPlaces = {"1位", "2位", "3位", "4位以下"};
inline constexpr std::string_view kPlaceSeparator = "、";
inline constexpr std::string_view kNobodyRanked = "順位なし"; // said when Results finds nobody to rank

} // namespace texts
