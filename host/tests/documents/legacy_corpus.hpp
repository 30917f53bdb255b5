// Real texts as people write them, in the languages whose files still come
// in pre-Unicode encodings: a line and a paragraph each (the page is built
// from them by the test), with the encodings such files are usually in.
// Kept as UTF-8 here; the test makes the encoded bytes with iconv.
#pragma once

#include <vector>

namespace tolvane::documents::corpus {

// Couples a text with the legacy encodings it can be turned into, so one entry gives a case for
// every name in its list, once for the short text and once for the long one. The entries are
// filled by position, and the first three members have the same type: swapping the line and the
// paragraph still compiles and merely tests the wrong length. The struct owns only the vector's
// array of pointers. The characters themselves must outlive it, which string literals do; a
// pointer into a temporary std::string would dangle.
struct Text {
  // Language and territory without a codeset suffix, such as "pl_PL" rather than "pl_PL.UTF-8".
  // The territory matters: zh_CN goes with GB18030 and zh_TW with BIG5, so cutting the tag down to
  // "zh" would merge two different expectations. Each tag occurs once in the table, but a failure
  // message needs the encoding beside it, since ru_RU alone stands for three cases.
  const char* language;  // the locale tag of a desktop in that language
  // The hard case for guessing, because there is so little to go on: the Japanese line is three
  // characters, nine bytes here and only six in CP932 or EUC-JP. Every line needs at least one
  // character beyond ASCII; without one its bytes would be the same in UTF-8 and in the listed
  // encodings, and nothing would be left to detect. There is no line break at the end, so code
  // that joins texts has to add its own.
  const char* line;
  // Enough running text for letter frequencies to count. It is one string without line breaks: the
  // compiler joins the adjacent literals with nothing between them, so in languages that put
  // spaces between words each piece has to end in a space, or two words run together. The Japanese
  // and Chinese pieces rightly end without one. A comma slipped in between two pieces would end
  // the member early and push the rest into the next one.
  const char* paragraph;
  // Each name must hold every character of both the line and the paragraph, or a strict conversion
  // fails. The œ in the French line rules out ISO-8859-1 but fits CP1252 (byte 9C) and ISO-8859-15
  // (byte BD); the Ukrainian ї needs KOI8-U, not KOI8-R. The list is not exhaustive: the Icelandic
  // text would fit ISO-8859-1 too. These spellings are not the codec's ids, which are like
  // "windows-1252" for CP1252, so comparing the two takes a mapping.
  std::vector<const char*> encodings;  // iconv's names
};

// Being inline, the function may be included in several source files and they all share one table.
// Building it inside the function rather than as a global means it is ready whenever it is first
// asked for, even while another file's globals are being initialised, such as a list of test
// parameters made from it.
inline const std::vector<Text>& texts() {
  // Built once, on the first call, and const from then on, so tests cannot disturb each other
  // through it. Two names in one entry need not mean two different byte strings: the German,
  // Spanish and Turkish texts use no character on which their two encodings disagree, so their
  // bytes come out identical and no detector can tell which name was used. The Polish pair does
  // differ, with ą as B9 in CP1250 and B1 in ISO-8859-2. A curly quote or a euro sign added to the
  // German text would break its ISO-8859-1 case.
  static const std::vector<Text> all{
      {"en_US",
       "“Fresh coffee” – only €2.50 at the café…",
       "Dear customers, from Monday our opening hours change: we open at 7:30 and close at 19:00. "
       "The “Breakfast Deal” – coffee, juice and a croissant – now costs €6.90 instead of €7.50. "
       "Please note that we no longer accept cheques. Thank you for your loyalty, and see you soon!",
       {"CP1252"}},
      {"en_GB",
       "Naïve résumé: £40 per hour, © 2009",
       "The rent for the flat is £950 per calendar month, payable in advance. Tenants are responsible "
       "for council tax, water rates and the TV licence. The deposit of £1,100 is protected under the "
       "government scheme and will be returned within ten days of the end of the tenancy, less any "
       "deductions agreed in writing. Smoking is not permitted anywhere in the building.",
       {"ISO-8859-1"}},
      {"de_DE",
       "Die »Größe« und das Gewicht der Äpfel müssen stimmen.",
       "Sehr geehrte Damen und Herren, wir möchten Sie darüber informieren, dass unser Büro vom 24. Dezember "
       "bis zum 2. Januar geschlossen bleibt. Für dringende Anfragen erreichen Sie uns per E-Mail. Die "
       "Lieferungen, die nach dem 18. Dezember bestellt werden, verschicken wir erst im neuen Jahr. Wir "
       "wünschen Ihnen frohe Feiertage und einen guten Rutsch ins neue Jahr!",
       {"CP1252", "ISO-8859-1"}},
      {"fr_FR",
       "Le cœur a ses raisons que la raison ne connaît point.",
       "Madame, Monsieur, nous avons le plaisir de vous informer que la réunion annuelle aura lieu le jeudi "
       "14 mars à 18 h dans la salle des fêtes. L'ordre du jour comprend l'approbation des comptes, "
       "l'élection du bureau et les questions diverses. Un apéritif sera offert à l'issue de la séance. "
       "Merci de confirmer votre présence avant le 7 mars.",
       {"CP1252", "ISO-8859-15"}},
      {"es_ES",
       "¿Dónde está la estación? ¡Qué niño más pequeño!",
       "Estimados vecinos: les recordamos que la junta de propietarios se celebrará el próximo miércoles "
       "a las ocho de la tarde en el portal. Se tratará la reparación del ascensor, la limpieza de la "
       "escalera y el presupuesto para el año que viene. Si no pueden asistir, por favor, firmen la "
       "delegación de voto y déjenla en el buzón del presidente. Muchas gracias por su atención.",
       {"CP1252", "ISO-8859-1"}},
      {"pt_PT",
       "A canção não é só uma questão de coração.",
       "Caros colegas, informamos que a cantina estará fechada durante as obras de remodelação, entre os "
       "dias 3 e 21 de agosto. Durante esse período, as refeições serão servidas no pavilhão junto ao "
       "estacionamento. Pedimos desculpa pelo incómodo e agradecemos a vossa compreensão. Para qualquer "
       "questão, contactem a secretaria, que responderá o mais rápido possível.",
       {"CP1252"}},
      {"it_IT",
       "Perché è così difficile? Già, non lo so più.",
       "Gentili clienti, vi informiamo che a partire da lunedì il negozio osserverà un nuovo orario: dalle "
       "nove alle tredici e dalle sedici alle venti. Il sabato resteremo aperti tutto il giorno. Chi ha "
       "già prenotato un ritiro potrà comunque passare all’orario concordato. Grazie della fiducia e "
       "arrivederci a presto, ci vediamo in città!",
       {"CP1252"}},
      {"sv_SE",
       "Räksmörgås och kaffe på bryggan i gryningen.",
       "Hej alla grannar! På lördag har vi städdag på gården mellan klockan tio och tre. Vi rensar "
       "rabatterna, krattar löv och målar om staketet vid lekplatsen. Föreningen bjuder på korv, kaffe och "
       "kanelbullar. Ta gärna med egna handskar. Om det regnar flyttar vi städdagen till söndag samma tid. "
       "Välkomna!",
       {"ISO-8859-1"}},
      {"is_IS",
       "Það þarf að þvo þvottinn í dag, sagði hún.",
       "Kæru félagar, aðalfundur félagsins verður haldinn í safnaðarheimilinu fimmtudaginn fimmta maí "
       "klukkan átta. Á dagskrá eru venjuleg aðalfundarstörf, kosning stjórnar og önnur mál. Þeir sem vilja "
       "bjóða sig fram til stjórnar eru beðnir að láta formanninn vita fyrir mánaðamót. Kaffi og "
       "meðlæti verður í boði að fundi loknum.",
       {"CP1252"}},
      {"cs_CZ",
       "Příliš žluťoučký kůň úpěl ďábelské ódy.",
       "Vážení zákazníci, od prvního září se mění otevírací doba naší prodejny. Ve všední dny budeme mít "
       "otevřeno od osmi do osmnácti hodin, v sobotu od devíti do dvanácti. V neděli a ve státní svátky "
       "zůstává prodejna zavřená. Objednávky přijaté přes internet vyřizujeme i nadále každý pracovní den. "
       "Děkujeme za pochopení a těšíme se na vaši návštěvu.",
       {"CP1250", "ISO-8859-2"}},
      {"pl_PL",
       "Zażółć gęślą jaźń, powiedział źle ktoś.",
       "Szanowni Państwo, uprzejmie informujemy, że w przyszły poniedziałek nastąpi przerwa w dostawie "
       "wody od godziny ósmej do piętnastej. Prosimy o zgromadzenie niezbędnych zapasów. Za utrudnienia "
       "przepraszamy. Wszelkie pytania można kierować do administracji budynku, która jest czynna od "
       "wtorku do piątku. Dziękujemy za wyrozumiałość i życzymy miłego dnia.",
       {"CP1250", "ISO-8859-2"}},
      {"hu_HU",
       "Árvíztűrő tükörfúrógép és egy öreg ősz sün.",
       "Kedves Lakók! Értesítjük Önöket, hogy a lépcsőház festése jövő hétfőn kezdődik és előreláthatólag "
       "két hétig tart. Kérjük, hogy ez idő alatt ne tároljanak semmit a folyosón, és a kerékpárokat vigyék "
       "be a lakásba vagy a pincébe. A munkálatok ideje alatt a lift csak korlátozottan használható. "
       "Megértésüket köszönjük.",
       {"CP1250"}},
      {"sk_SK",
       "Ľúbostné básne sa dajú čítať aj v ťažkých časoch.",
       "Milí rodičia, oznamujeme vám, že rodičovské združenie sa uskutoční v stredu o piatej popoludní v "
       "triede na prvom poschodí. Budeme hovoriť o výlete do Vysokých Tatier, o školskom plese a o zbere "
       "papiera. Prosíme, prineste so sebou vyplnené prihlášky a zálohu na ubytovanie. Ďakujeme a tešíme sa "
       "na stretnutie.",
       {"CP1250"}},
      {"tr_TR",
       "Şişli'de güzel bir akşam yemeği yedik, çok iyiydi.",
       "Değerli müşterilerimiz, mağazamız bayram nedeniyle pazartesi ve salı günleri kapalı olacaktır. "
       "Çarşamba gününden itibaren her zamanki çalışma saatlerimizle hizmetinizdeyiz. İnternet üzerinden "
       "verilen siparişler bu süre içinde de alınacak, ancak kargoya bayramdan sonra verilecektir. "
       "Anlayışınız için teşekkür eder, iyi bayramlar dileriz.",
       {"CP1254", "ISO-8859-9"}},
      {"ru_RU",
       "Съешь же ещё этих мягких французских булок.",
       "Уважаемые жильцы! В связи с плановым ремонтом теплотрассы горячая вода будет отключена с "
       "понедельника по пятницу. Просим заранее позаботиться о запасе воды и отнестись к неудобствам с "
       "пониманием. Все вопросы можно задать в управляющей компании по телефону, указанному на двери "
       "подъезда. Благодарим за терпение и желаем всего хорошего.",
       {"CP1251", "KOI8-R", "CP866"}},
      {"uk_UA",
       "Ґанок біля їхньої хати завжди був чистий.",
       "Шановні батьки! Повідомляємо, що батьківські збори відбудуться у четвер о шостій годині вечора в "
       "актовій залі школи. Ми обговоримо підсумки навчального року, підготовку до випускного та ремонт "
       "класів. Просимо прийти вчасно та взяти з собою зошити дітей. Дякуємо за співпрацю і чекаємо на "
       "вас.",
       {"CP1251", "KOI8-U"}},
      {"bg_BG",
       "Ядях пържени картофи и шопска салата.",
       "Уважаеми клиенти, уведомяваме ви, че от първи юни работното време на нашия офис се променя. От "
       "понеделник до петък ще работим от девет до шест часа, а в събота от десет до два. В неделя офисът "
       "е затворен. Заявки можете да подавате и по електронната поща по всяко време. Благодарим ви за "
       "доверието.",
       {"CP1251"}},
      {"el_GR",
       "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία.",
       "Αγαπητοί πελάτες, σας ενημερώνουμε ότι το κατάστημά μας θα παραμείνει κλειστό την Καθαρά Δευτέρα. "
       "Από την Τρίτη θα λειτουργούμε κανονικά, με το συνηθισμένο ωράριο. Οι παραγγελίες που θα γίνουν "
       "μέσω του ιστότοπου θα αποσταλούν την επόμενη εργάσιμη ημέρα. Σας ευχαριστούμε για την προτίμηση "
       "και σας ευχόμαστε καλή Σαρακοστή.",
       {"CP1253", "ISO-8859-7"}},
      {"he_IL",
       "שלום לכולם, מה שלומכם היום?",
       "תושבים יקרים, ביום שלישי הקרוב תתקיים אסיפת דיירים בלובי הבניין בשעה שמונה בערב. נדון בתיקון "
       "המעלית, בניקיון חדר המדרגות ובתקציב לשנה הבאה. מי שאינו יכול להגיע מתבקש לשלוח ייפוי כוח לוועד "
       "הבית. תודה רבה על שיתוף הפעולה.",
       {"CP1255", "ISO-8859-8"}},
      {"ar_EG",
       "مرحبا بكم في موقعنا الجديد.",
       "عملاءنا الكرام، نود إعلامكم بأن فرعنا الرئيسي سيغلق أبوابه يوم الجمعة القادم بسبب أعمال الصيانة. "
       "سنعود لاستقبالكم يوم السبت في المواعيد المعتادة من التاسعة صباحا حتى الخامسة مساء. يمكنكم "
       "التواصل معنا عبر البريد الإلكتروني في أي وقت. شكرا لتفهمكم.",
       {"CP1256"}},
      {"lt_LT",
       "Įlinkę ąžuolai šiurpiai ūžė, čia džiūgavo žąsys.",
       "Gerbiami gyventojai, pranešame, kad kitą savaitę bus keičiami laiptinės langai. Darbai vyks nuo "
       "pirmadienio iki penktadienio, nuo aštuntos iki šešioliktos valandos. Prašome tuo metu nepalikti "
       "daiktų laiptinėje ir būti atsargiems. Atsiprašome už laikinus nepatogumus ir dėkojame už "
       "supratingumą.",
       {"CP1257"}},
      {"lv_LV",
       "Glāžšķūņa rūķīši dzērumā čiepj Baha koncertflīģeļu vākus.",
       "Cienījamie iedzīvotāji, informējam, ka nākamnedēļ tiks veikti kāpņu telpas remontdarbi. Darbi "
       "notiks no pirmdienas līdz piektdienai, no deviņiem rītā līdz pieciem pēcpusdienā. Lūdzam šajā "
       "laikā neatstāt mantas kāpņu telpā un būt uzmanīgiem. Atvainojamies par sagādātajām neērtībām un "
       "pateicamies par sapratni.",
       {"CP1257"}},
      {"th_TH",
       "สวัสดีครับ ยินดีต้อนรับสู่ร้านของเรา",
       "เรียนลูกค้าทุกท่าน ร้านของเราจะปิดทำการในวันจันทร์ที่จะถึงนี้เนื่องจากมีการปรับปรุงร้าน "
       "และจะเปิดให้บริการตามปกติในวันอังคาร ท่านสามารถสั่งสินค้าผ่านเว็บไซต์ได้ตลอดเวลา "
       "ขอขอบคุณที่ใช้บริการและขออภัยในความไม่สะดวก",
       {"CP874"}},
      {"ja_JP",
       "日本語",
       "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
       "ニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。しかもあとで"
       "聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。",
       {"CP932", "EUC-JP"}},
      {"zh_CN",
       "你好，世界",
       "各位居民：根据小区管理规定，本周六上午九点至十二点将对地下车库进行清洗，请各位业主提前将车辆移出。"
       "清洗期间车库暂停使用，给您带来的不便敬请谅解。如有疑问，请联系物业服务中心，电话见公告栏。感谢您的"
       "配合与支持。",
       {"GB18030"}},
      {"zh_TW",
       "歡迎光臨我們的網站",
       "親愛的顧客您好：本店將於下週一起調整營業時間，平日為上午十點至晚上九點，週末延長至晚上十點。網路訂"
       "單不受影響，仍會在三個工作天內出貨。造成不便之處，敬請見諒，並感謝您長久以來的支持與愛護。",
       {"BIG5"}},
      {"ko_KR",
       "안녕하세요",
       "입주민 여러분께 알려 드립니다. 다음 주 월요일부터 수요일까지 아파트 외벽 도색 공사가 진행될 예정입니다. "
       "공사 기간 동안에는 창문을 닫아 주시고, 베란다에 빨래를 널지 말아 주시기 바랍니다. 불편을 드려 "
       "죄송하며 협조해 주셔서 감사합니다.",
       {"EUC-KR"}},
  };
  // Hands out the table itself, not a copy. References and pointers to its entries stay good until
  // the program's static objects are destroyed, so a test may keep a pointer to a Text instead of
  // copying it.
  return all;
}

}  // namespace tolvane::documents::corpus
