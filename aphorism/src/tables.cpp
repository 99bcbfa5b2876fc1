// The two word tables and the sentence template, written as Japanese text.
// This file is compiled with -fexec-charset=CP932, so every literal below is
// stored as Shift-JIS bytes and its length counts bytes: the library copies
// the words as stored and never converts at run time.
#include <initializer_list>

#include "core.h"

namespace zek {

namespace {

// The tables keep eight words to a line, each line led by its first index.
// clang-format off
constexpr std::string_view kNouns[256] = {
    /*   0 */ "宇宙", "痛み", "感謝", "行為", "活動", "年齢", "警告", "動揺",
    /*   8 */ "分析", "外見", "構造", "怒り", "悲しみ", "約束", "子供", "戦争",
    /*  16 */ "契約", "戒め", "関係", "盲目", "恋心", "期待", "裏切り", "死",
    /*  24 */ "きずな", "予言", "家庭", "破綻", "勇気", "福音", "繁栄", "能力",
    /*  32 */ "変化", "映像", "記憶", "故郷", "仲間", "心配", "復讐", "憎悪",
    /*  40 */ "原因", "理由", "結果", "問題", "人生", "結婚", "別離", "男",
    /*  48 */ "女", "現象", "信頼", "幸福", "涅槃", "金", "争い", "劣等感",
    /*  56 */ "優越感", "秘密", "仲間", "喜劇", "悲劇", "安全", "貢献", "腐敗",
    /*  64 */ "堕落", "信用", "創造", "好奇心", "喜び", "呪い", "狂気", "認識",
    /*  72 */ "失敗", "誤解", "書物", "知恵", "知識", "技術", "芸術", "決心",
    /*  80 */ "犯罪", "乙女", "恥", "超越", "災害", "惨事", "信心", "宗教",
    /*  88 */ "神", "地獄", "理解", "麻薬", "薬", "弁解", "終焉", "財産",
    /*  96 */ "努力", "空想", "夢", "希望", "腕力", "感情", "愛情", "満足",
    /* 104 */ "現実", "虚無", "ぬくもり", "快楽", "勝負", "少女", "装飾", "信念",
    /* 112 */ "輪廻", "適応", "孤立", "罪", "罰", "習慣", "危険", "天才",
    /* 120 */ "歴史", "科学", "賭博", "奉仕", "博愛主義", "衝動", "無知", "偶然",
    /* 128 */ "疑問", "遺産", "侮辱", "願望", "洞察", "影響", "本能", "感染",
    /* 136 */ "解釈", "発明", "運命", "精神", "意味", "悪", "善", "虚飾",
    /* 144 */ "悪夢", "恩義", "物体", "予感", "前兆", "組織", "意見", "評価",
    /* 152 */ "結論", "可能性", "安心", "提案", "刺激", "進歩", "発展", "法則",
    /* 160 */ "回想", "郷愁", "名声", "生命", "飢餓", "表現", "物語", "蓄積",
    /* 168 */ "痕跡", "復活", "手段", "道具", "目的", "配慮", "休息", "複製",
    /* 176 */ "反応", "責任", "義務", "権利", "革命", "規則", "犠牲", "破滅",
    /* 184 */ "起源", "行為", "独裁者", "封印", "紋章", "傷跡", "欠乏", "悪魔",
    /* 192 */ "霊魂", "救い", "自我", "恋人", "十字架", "汚点", "拷問", "わな",
    /* 200 */ "勝利", "成功", "宝物", "職業", "忍耐", "血", "誓い", "混乱",
    /* 208 */ "転生", "聖書", "主張", "時間", "空間", "歪み", "道化師", "魔法",
    /* 216 */ "冒険", "解脱", "武器", "女神", "指導者", "反復", "修行", "束縛",
    /* 224 */ "自由", "奴隷", "睡眠", "洗脳", "おとし穴", "牢獄", "孤独", "目標",
    /* 232 */ "目覚め", "暴力", "誕生", "偶像", "崇拝", "価値", "悪意", "明日",
    /* 240 */ "未来", "過去", "現在", "迷い", "悟り", "再生", "消滅", "利益",
    /* 248 */ "流行", "印象", "幻覚", "覚醒", "衝撃", "教師", "苦痛", "偽善",
};

// A word's position is the index that choiceAfter draws, so moving one changes the sentences a
// seed gives. After ZEKSEED(0) the draws are 38, 7719 and 21238, which indexOf turns into 2, 226
// and 47: nouns 感謝 and 睡眠, adjective 偉大なる. An entry dropped from the end would leave an empty
// view, which makePiece rejects.
constexpr std::string_view kAdjectives[256] = {
    /*   0 */ "いうまでもなく", "いたずら好きの", "いつわりの", "いばった", "いわゆる", "うぬぼれた", "おとなしい", "おもしろい",
    /*   8 */ "かけがえのない", "かわいい", "きどった", "ごくありふれた", "さびついた", "ざらざらの", "しとやかな", "しゃれた",
    /*  16 */ "すぐれた", "すばらしい", "たいていの場合", "たぐいまれな", "ちっぽけな", "どちらかといえば", "なぞの", "にごった",
    /*  24 */ "ばかげた", "ひねくれた", "ふしぎな", "ほのかな", "まっすぐな", "ほかでもない", "まぼろしの", "みすぼらしい",
    /*  32 */ "みせかけの", "ものすごい", "ももいろの", "よごれた", "わがままな", "わずかばかりの", "ガラスのような", "クリーム状の",
    /*  40 */ "サディスティックな", "前衛的な", "ナルシストの", "バラ色の", "愛の", "悪魔の", "暗黒の", "偉大なる",
    /*  48 */ "一時的な", "一流の", "印象的な", "引き裂かれた", "陰気な", "隠された", "運命の", "退廃的な",
    /*  56 */ "黄金の", "臆病な", "下品な", "価値のない", "果てしない", "我慢できない", "快楽的な", "外面的な",
    /*  64 */ "渇いた", "乾いた", "感覚の", "危険な", "基本的には", "奇妙な", "忌まわしい", "気持ちのよい",
    /*  72 */ "気取った", "記憶の中の", "飢えた", "疑いもなく", "朽ち果てた", "否定的な", "究極の", "巨大な",
    /*  80 */ "凶暴な", "恐ろしい", "狂った", "驚くべき", "驚異的な", "禁じられた", "近視眼的な", "金目当ての",
    /*  88 */ "軽薄な", "苦痛に充ちた", "苦悩に充ちた", "空しい", "空間的な", "偶然の", "軽い", "軽率な",
    /*  96 */ "激しい", "血塗られた", "月に一度の", "見えない", "見た目には", "厳格な", "現代的な", "古ぼけた",
    /* 104 */ "古典的な", "古風な", "孤独な", "後ろめたい", "光かがやく", "好戦的な", "幸いなことに", "幸運の",
    /* 112 */ "肯定的な", "豪華な", "黒塗りの", "最悪の", "最後の", "最高の", "最初の", "最善の",
    /* 120 */ "か細い", "罪深い", "残酷な", "残念ながら", "刺激的な", "子供の", "時間的な", "自虐的な",
    /* 128 */ "自然な", "自分の", "失われた", "湿った", "実は", "社交的な", "邪教の", "若さゆえの",
    /* 136 */ "手の込んだ", "受動的な", "呪われた", "慢性的な", "継続的な", "終りのない", "醜い", "重苦しい",
    /* 144 */ "周期的な", "女性的な", "傷ついた", "消極的な", "新鮮な", "深夜の", "真の", "神の",
    /* 152 */ "神聖な", "神秘的な", "人生の", "人騒がせな", "人畜無害な", "制限された", "性急な", "清潔な",
    /* 160 */ "生まれつきの", "精密な", "聖なる", "青ざめた", "青春の", "静かな", "積極的な", "切断された",
    /* 168 */ "切迫した", "尖った", "騒々しい", "他人の", "太く短い", "堕落した", "怠惰な", "退屈な",
    /* 176 */ "大人の", "単なる", "単純な", "男性的な", "地獄の", "致命的な", "着飾った", "挑戦的な",
    /* 184 */ "跳躍的な", "沈黙の", "珍しい", "適当な", "伝説上の", "都会の", "凍りついた", "唐突な",
    /* 192 */ "透明な", "独創的な", "突然の", "内気な", "内面的な", "熱い", "ありがちな", "年中無休の",
    /* 200 */ "能動的な", "破滅的な", "博学な", "薄汚い", "卑しい", "秘密の", "美しい", "必然の",
    /* 208 */ "貧しい", "不安な", "不確かな", "不吉な", "不透明な", "不愉快な", "付加的な", "腐った",
    /* 216 */ "封じられた", "風化した", "風変わりな", "複雑な", "疲れ果てた", "崩壊した", "文明的な", "便利な",
    /* 224 */ "本物の", "魔性の", "万能の", "未来の", "魅力的な", "眠れる", "無意味な", "無益な",
    /* 232 */ "無言の", "無邪気な", "迷惑な", "目の覚めるような", "野蛮な", "厄介な", "約束された", "唯一の",
    /* 240 */ "暴力的な", "勇ましい", "友好的な", "有益な", "有名な", "雄弁な", "幼稚な", "陽気な",
    /* 248 */ "利己主義な", "理論的な", "裏切りの", "立派な", "流行の", "冷たい", "礼儀正しい", "老人の",
};
// clang-format on

constexpr std::string_view kTopic = "とは、";
// Four two-byte characters, so 8 bytes; kTopic takes 6. Nouns run from 2 bytes (死) to 8 (博愛主義), so
// a last piece with its zero byte has 11 to 17 bytes, the very bounds set in core.h.
constexpr std::string_view kEnd = "である。";

}  // namespace

// The extern declaration in core.h gives these tables external linkage, which a const at namespace
// scope would otherwise lack.
constinit const Word<8> kSentenceTopic = makeWord<8>(kTopic);
constinit const Word<16> kSentenceEnd = makeWord<16>(kEnd);
constinit const NounTable kNounTable = makeWords<kNounCapacity>(kNouns);
constinit const AdjectiveTable kAdjectiveTable = makeWords<kAdjectiveCapacity>(kAdjectives);

namespace {

// The zero byte that ends a sentence belongs to its last piece.
constexpr std::string_view kSentenceZero{"", 1};

// Joins the parts from byte Offset onwards and records their total length. Being consteval, it
// runs during compilation, so reaching a throw stops the build instead of raising an exception at
// run time.
template <std::size_t Slot, std::size_t Offset>
consteval Piece<Slot, Offset> makePiece(std::initializer_list<std::string_view> parts, std::size_t min,
                                        std::size_t max) {
    // The bytes around the text stay zero. The fixed-length moves of compose can read them, such
    // as four zeros after a four-byte adjective, and a later move writes over those.
    Piece<Slot, Offset> piece;
    std::size_t size = 0;
    for (const auto part : parts) {
        for (const char c : part) {
            // One byte of the slot holds size, so the text has Slot - 1 - Offset bytes: 15 in a
            // first piece, 23 in an adjective piece, 17 in a last piece. For first pieces this is
            // tighter than kFirstPieceMax.
            if (Offset + size >= Slot - 1) throw "piece does not fit its slot";
            piece.bytes[Offset + size++] = c;
        }
    }
    // The bounds follow from the moves in compose. An adjective is covered by 8 bytes from its
    // start and 12 up to its end, hence at most 20. At the minimum of 4, those 12 bytes begin 8
    // before the adjective, still inside the buffer because a first piece has at least 8.
    if (size < min || size > max) throw "piece outside the sizes compose is built for";
    piece.size = static_cast<std::uint8_t>(size);
    return piece;
}

consteval FirstPieces makeFirstPieces() {
    FirstPieces pieces{};
    for (std::size_t i = 0; i < 256; ++i) {
        // 感謝 gives 4 + 6 = 10 bytes; the longest nouns give 8 + 6 = 14.
        pieces[i] = makePiece<16, 0>({kNouns[i], kTopic}, kFirstPieceMin, kFirstPieceMax);
    }
    return pieces;
}

consteval AdjectivePieces makeAdjectivePieces() {
    AdjectivePieces pieces{};
    for (std::size_t i = 0; i < 256; ++i) {
        // Offset 8 leaves room in front: for a four-byte adjective compose reads from 12 bytes
        // before its end, which is byte 0 of the slot.
        pieces[i] = makePiece<32, 8>({kAdjectives[i]}, kAdjectivePieceMin, kAdjectivePieceMax);
    }
    return pieces;
}

consteval LastPieces makeLastPieces() {
    LastPieces pieces{};
    for (std::size_t i = 0; i < 256; ++i) {
        // The zero byte counts in size, so compose moves it with the text and takes 1 off its
        // return value. For the shortest piece, 11 bytes, the 16-byte move reads from byte 6 + 11
        // - 16 = 1 of the slot.
        pieces[i] = makePiece<24, 6>({kNouns[i], kEnd, kSentenceZero}, kLastPieceMin, kLastPieceMax);
    }
    return pieces;
}

}  // namespace

constinit const FirstPieces kFirstPieces = makeFirstPieces();
constinit const AdjectivePieces kAdjectivePieces = makeAdjectivePieces();
// For seed 0 the pieces have 10, 8 and 13 bytes, and compose returns 10 + 8 + 13 - 1 = 30.
constinit const LastPieces kLastPieces = makeLastPieces();

}  // namespace zek
