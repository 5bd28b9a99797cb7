// The request channel's two logs written by the program's diagnostic log writer: the request log
// into the program log and the command log into "Mirvo_https.log", under the switches of Logs.
#pragma once

#include <memory>

#include "app/logs.h"
#include "channel/channel_prompts.h"

namespace mirvo::app {

std::unique_ptr<channel::ChannelLog> MakeChannelLog(Logs& logs);

}  // namespace mirvo::app
