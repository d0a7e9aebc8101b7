// A query's record in one line, for a group chat or a chat bot: what the window shows after
// the query, short. The window copies it (Ctrl+C, 复制战绩) and brenvik-lookup --line writes
// it. GBK, like every text the window shows.
//
//   青石过客R2 艾欧尼亚(电信一) 30级 战斗力5821(超凡大师) 匹配52.3% 排位48.0% 大乱斗60.8% 近五场:胜负胜胜负
//   没有这个人 艾欧尼亚(电信一) 查无此人
//   疾风之影 祖安(电信二) 查询失败：连接被拒绝
//
// The statistics are left out when the page has too few cells, the last games when the window
// shows no result lines for them (none listed, or the icon check failed); a title the page
// leaves empty goes with its brackets. Pure; any thread.
#pragma once

#include "lookup/query_stages.h"
#include "text/text.h"

namespace brenvik {

[[nodiscard]] Text RecordLine(const QueryRequest& request, const QueryResult& result);

}  // namespace brenvik
