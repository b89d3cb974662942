<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>ChunkHexModel</name>
    <message>
        <source>字节 %1</source>
        <translation>Byte %1</translation>
    </message>
</context>
<context>
    <name>ChunkMap</name>
    <message>
        <source>未读</source>
        <translation>Not read</translation>
    </message>
    <message>
        <source>已读</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>已写</source>
        <translation>Written</translation>
    </message>
    <message>
        <source>已校验</source>
        <translation>Verified</translation>
    </message>
    <message>
        <source>不同</source>
        <translation>Differs</translation>
    </message>
</context>
<context>
    <name>QtFileChooser</name>
    <message>
        <source>Text files</source>
        <translation>Text files</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>映像文件</source>
        <translation>Image files</translation>
    </message>
</context>
<context>
    <name>StartOptionParser</name>
    <message>
        <source>显示选项后退出。</source>
        <translation>Show the options and exit.</translation>
    </message>
    <message>
        <source>显示程序名和版本后退出。</source>
        <translation>Print the program&apos;s name and version and exit.</translation>
    </message>
    <message>
        <source>启动模拟中控，并把它的串口填入串口框。</source>
        <translation>Start a simulated control unit and put its port into the port box.</translation>
    </message>
    <message>
        <source>在程序内的串口 SIM 上运行模拟中控，不用伪终端。</source>
        <translation>Serve the simulated unit inside the tool, on the port SIM, without a pseudo-terminal.</translation>
    </message>
    <message>
        <source>启动后把主窗口存为 PNG 图片 FILE，然后退出。</source>
        <translation>Save a PNG of the main window into FILE after start-up and exit.</translation>
    </message>
    <message>
        <source>在串口框中填入 NAME，代替保存的串口。</source>
        <translation>Put NAME into the port box instead of the saved port.</translation>
    </message>
    <message>
        <source>运行后按下主窗口或存储映像窗口的按钮 BUTTON；可重复。</source>
        <translation>Press the button BUTTON (main or memory window) once running; repeatable.</translation>
    </message>
    <message>
        <source>运行后打开菜单栏的菜单 NAME（MenuFile、MenuDevice、MenuTools、MenuHelp）；主窗口的截图包括它。</source>
        <translation>Open the menu NAME of the menu bar once running (MenuFile, MenuDevice, MenuTools, MenuHelp); a screenshot of the main window shows it.</translation>
    </message>
    <message>
        <source>主窗口第一次绘制 N 毫秒后退出。</source>
        <translation>Quit N ms after the main window&apos;s first paint.</translation>
    </message>
    <message>
        <source>同时显示窗口 NAME（memory：存储映像窗口，monitor：通讯监视，options、presets：两个对话框，about：关于）；--screenshot 保存该窗口（screen：整个屏幕）。</source>
        <translation>Also show window NAME (memory: the memory window, monitor: the traffic monitor, options, presets: the dialogs, about: the About box); --screenshot saves that window (screen: the whole screen).</translation>
    </message>
    <message>
        <source>第一次绘制 N 毫秒后截图。</source>
        <translation>Take the screenshot N ms after the first paint.</translation>
    </message>
    <message>
        <source>窗口的语言：zh（中文）或 en（英文）；优先于 Config.ini 和系统的设置。</source>
        <translation>The windows&apos; language: zh (Chinese) or en (English); overrides Config.ini and the system&apos;s.</translation>
    </message>
    <message>
        <source>把每个提示框以“box TITLE|TEXT”写到标准错误输出，并在 N 毫秒后关闭（供脚本运行）。</source>
        <translation>Write every box on stderr as &quot;box TITLE|TEXT&quot; and close it after N ms (for scripted runs).</translation>
    </message>
    <message>
        <source>经 RS-232 串口设置教室中控。</source>
        <translation>Sets up a classroom central-control unit over RS-232.</translation>
    </message>
    <message>
        <source>多余的参数 %1</source>
        <translation>unexpected argument %1</translation>
    </message>
    <message>
        <source>--lang 只取 zh 或 en，不取 %1</source>
        <translation>--lang takes zh or en, not %1</translation>
    </message>
    <message>
        <source>--%1 取毫秒数</source>
        <translation>--%1 takes a number of milliseconds</translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>（程序所在文件夹）</source>
        <translation>(the program&apos;s folder)</translation>
    </message>
    <message>
        <source>（用户配置文件夹：程序所在文件夹不可写）</source>
        <translation>(the user&apos;s configuration folder: the program&apos;s folder cannot be written)</translation>
    </message>
    <message>
        <source>（用户配置文件夹：程序由安装包安装）</source>
        <translation>(the user&apos;s configuration folder: the program was installed from the package)</translation>
    </message>
    <message>
        <source>教室中控设置工具，经 RS-232 串口（38400 8N1）设置中控。</source>
        <translation>Sets up a classroom central-control unit over RS-232 (38400 8N1).</translation>
    </message>
    <message>
        <source>版本 %1，MIT 许可证发布。</source>
        <translation>Version %1, released under the MIT licence.</translation>
    </message>
    <message>
        <source>配置文件：%1</source>
        <translation>Config.ini: %1</translation>
    </message>
    <message>
        <source>备份文件夹：%1</source>
        <translation>Backup folder: %1</translation>
    </message>
    <message>
        <source>（该文件夹不可写时：%1）</source>
        <translation>(where that folder cannot be written: %1)</translation>
    </message>
    <message>
        <source>预设库：%1</source>
        <translation>Preset library: %1</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>    开    </source>
        <translation>Power-on code</translation>
    </message>
    <message>
        <source>    关    </source>
        <translation>Power-off code</translation>
    </message>
    <message>
        <source>  视频  </source>
        <translation>Video code</translation>
    </message>
    <message>
        <source>  电脑  </source>
        <translation>Computer code</translation>
    </message>
    <message>
        <source>   校验位    </source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>奇校验</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>偶校验</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>无校验</source>
        <translation>None</translation>
    </message>
    <message>
        <source>   波特率    </source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>  打开串口  </source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>传送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>读取所有数据</source>
        <translation>Read all data</translation>
    </message>
    <message>
        <source>下载所有数据</source>
        <translation>Download all data</translation>
    </message>
    <message>
        <source>擦除所有数据</source>
        <translation>Erase all data</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>Close port</translation>
    </message>
    <message>
        <source>投影机预设值</source>
        <translation>&amp;Projector presets</translation>
    </message>
    <message>
        <source>其他设置</source>
        <translation>Other &amp;settings</translation>
    </message>
    <message>
        <source>写入后校验</source>
        <translation>&amp;Verify after download</translation>
    </message>
    <message>
        <source>存储映像</source>
        <translation>&amp;Memory image</translation>
    </message>
    <message>
        <source>通讯监视</source>
        <translation>&amp;Traffic monitor</translation>
    </message>
    <message>
        <source>语言 / Language</source>
        <translation>语言 / Language</translation>
    </message>
    <message>
        <source>自动（系统语言）</source>
        <translation>Automatic (system language)</translation>
    </message>
    <message>
        <source>设备的全部存储数据将被擦除，且无法恢复。
确定要擦除吗？</source>
        <translation>All data stored in the unit will be erased and cannot be restored.
Erase it?</translation>
    </message>
    <message>
        <source>语言将在下次启动时更改。
The language changes at the next start.</source>
        <translation>The language changes at the next start.</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>打开串口(&amp;P)</source>
        <translation>Open &amp;port</translation>
    </message>
    <message>
        <source>关闭串口(&amp;P)</source>
        <translation>Close &amp;port</translation>
    </message>
    <message>
        <source>导入(&amp;I)...</source>
        <translation>&amp;Import...</translation>
    </message>
    <message>
        <source>导出(&amp;E)...</source>
        <translation>&amp;Export...</translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>读取所有数据(&amp;R)</source>
        <translation>&amp;Read all data</translation>
    </message>
    <message>
        <source>下载所有数据(&amp;D)</source>
        <translation>&amp;Download all data</translation>
    </message>
    <message>
        <source>擦除所有数据(&amp;E)</source>
        <translation>&amp;Erase all data</translation>
    </message>
    <message>
        <source>其他设置(&amp;S)</source>
        <translation>Other &amp;settings</translation>
    </message>
    <message>
        <source>写入后校验(&amp;V)</source>
        <translation>&amp;Verify after download</translation>
    </message>
    <message>
        <source>投影机预设值(&amp;P)</source>
        <translation>&amp;Projector presets</translation>
    </message>
    <message>
        <source>存储映像(&amp;M)</source>
        <translation>&amp;Memory image</translation>
    </message>
    <message>
        <source>通讯监视(&amp;T)</source>
        <translation>&amp;Traffic monitor</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>设备(&amp;D)</source>
        <translation>&amp;Unit</translation>
    </message>
    <message>
        <source>工具(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>语言 / Language</source>
        <comment>the box after a choice: in the language shown</comment>
        <translation>Language</translation>
    </message>
    <message>
        <source>关于(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>语言 / Language(&amp;L)</source>
        <translation>语言 / &amp;Language</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>其他设置</source>
        <translation>Other settings</translation>
    </message>
    <message>
        <source>投影机自动开机</source>
        <translation>Projector auto on</translation>
    </message>
    <message>
        <source>电脑自动开机</source>
        <translation>Computer auto on</translation>
    </message>
    <message>
        <source>投影机自动关机</source>
        <translation>Projector auto off</translation>
    </message>
    <message>
        <source>电脑自动关机</source>
        <translation>Computer auto off</translation>
    </message>
    <message>
        <source>投影机自动切换</source>
        <translation>Projector auto switch</translation>
    </message>
    <message>
        <source>幕布联动投影机开</source>
        <translation>Screen down with projector</translation>
    </message>
    <message>
        <source>系统开启时降幕</source>
        <translation>Screen down at system start</translation>
    </message>
    <message>
        <source>幕布联动投影机关</source>
        <translation>Screen up with projector</translation>
    </message>
    <message>
        <source>开启音量记忆</source>
        <translation>Remember volume</translation>
    </message>
    <message>
        <source>开启蜂鸣器</source>
        <translation>Buzzer on</translation>
    </message>
    <message>
        <source>开启IO检测关机</source>
        <translation>IO input powers off</translation>
    </message>
    <message>
        <source>开启IO检测开机</source>
        <translation>IO input powers on</translation>
    </message>
    <message>
        <source>投影机关发2次232代码</source>
        <translation>Send projector off RS-232 code twice</translation>
    </message>
    <message>
        <source>投影机关发2次红外代码</source>
        <translation>Send projector off IR code twice</translation>
    </message>
    <message>
        <source>投影机关机延时</source>
        <translation>Projector off delay</translation>
    </message>
    <message>
        <source>读取配置信息</source>
        <translation>Read settings</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>1分钟</source>
        <translation>1 min</translation>
    </message>
    <message>
        <source>2分钟</source>
        <translation>2 min</translation>
    </message>
    <message>
        <source>3分钟</source>
        <translation>3 min</translation>
    </message>
    <message>
        <source>4分钟</source>
        <translation>4 min</translation>
    </message>
    <message>
        <source>5分钟</source>
        <translation>5 min</translation>
    </message>
    <message>
        <source>6分钟</source>
        <translation>6 min</translation>
    </message>
    <message>
        <source>7分钟</source>
        <translation>7 min</translation>
    </message>
    <message>
        <source>8分钟</source>
        <translation>8 min</translation>
    </message>
    <message>
        <source>9分钟</source>
        <translation>9 min</translation>
    </message>
    <message>
        <source>这些数值不是从当前中控读出的，设置将替换它的全部设置。
仍要设置吗？（选“否”后可先点“读取配置信息”）</source>
        <translation>These values were not read from the unit on the line now and will replace all of its settings.
Write them anyway? (Choose No, then press “Read settings” first.)</translation>
    </message>
    <message>
        <source>GroupBox2</source>
        <comment>a placeholder caption in Chinese: kept as the layout has it</comment>
        <translation>Unit options</translation>
    </message>
</context>
<context>
    <name>TMemoryWindow</name>
    <message>
        <source>存储映像</source>
        <translation>Memory image</translation>
    </message>
    <message>
        <source>例如 教室 101</source>
        <translation>e.g. Room 101</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>标签</source>
        <translation>Label</translation>
    </message>
    <message>
        <source>载入为下载映像</source>
        <translation>Load as download image</translation>
    </message>
    <message>
        <source>保存当前映像…</source>
        <translation>Save current image…</translation>
    </message>
    <message>
        <source>与设备比较</source>
        <translation>Compare with unit</translation>
    </message>
    <message>
        <source>下次读取的备份标签</source>
        <translation>Backup label for the next read</translation>
    </message>
    <message>
        <source>备份</source>
        <translation>Backups</translation>
    </message>
    <message>
        <source>点击一个块，查看它的 128 个字节</source>
        <translation>Click a chunk to see its 128 bytes</translation>
    </message>
    <message>
        <source>设备中的数据</source>
        <translation>Data in the unit</translation>
    </message>
    <message>
        <source>下载的映像</source>
        <translation>Downloaded image</translation>
    </message>
    <message>
        <source>尚未读写设备</source>
        <translation>Unit not read or written yet</translation>
    </message>
    <message>
        <source>读取所有数据</source>
        <translation>Read all data</translation>
    </message>
    <message>
        <source>下载所有数据</source>
        <translation>Download all data</translation>
    </message>
    <message>
        <source>写入后校验</source>
        <translation>Verify after download</translation>
    </message>
    <message>
        <source>与备份比较：%1</source>
        <translation>Compare with backup: %1</translation>
    </message>
    <message>
        <source>第 %1 块：%2</source>
        <translation>Chunk %1: %2</translation>
    </message>
    <message>
        <source>，完全相同</source>
        <translation>, identical</translation>
    </message>
    <message>
        <source>载入备份</source>
        <translation>Load backup</translation>
    </message>
    <message>
        <source>把备份“%1”载入为要下载的映像？
Config.ini 中现存的映像将被替换。</source>
        <translation>Load the backup “%1” as the image to download?
The image now in Config.ini will be replaced.</translation>
    </message>
    <message>
        <source>备份文件夹：%1</source>
        <translation>Backup folder: %1</translation>
    </message>
    <message>
        <source>%1 不能写入，备份保存在：%2</source>
        <translation>%1 cannot be written; backups are kept in: %2</translation>
    </message>
    <message numerus="yes">
        <source>，%n 个字节不同</source>
        <translation>
            <numerusform>, %n byte differs</numerusform>
            <numerusform>, %n bytes differ</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TProjecterSet</name>
    <message>
        <source>投影机设置</source>
        <translation>Projector settings</translation>
    </message>
    <message>
        <source>种类</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>   系列     </source>
        <translation>   Series</translation>
    </message>
    <message>
        <source>   型号       </source>
        <translation>   Model</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>     波特率       </source>
        <translation>     Baud rate</translation>
    </message>
    <message>
        <source>    校验      </source>
        <translation>    Parity</translation>
    </message>
    <message>
        <source>None(无)</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Odd(奇)</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>Even(偶)</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>    开机（16进制码）                  </source>
        <translation>    Power-on code (hex)</translation>
    </message>
    <message>
        <source>    关机（16进制码）             </source>
        <translation>    Power-off code (hex)</translation>
    </message>
    <message>
        <source>    视频（16进制码）           </source>
        <translation>    Video code (hex)</translation>
    </message>
    <message>
        <source>    电脑（16进制码）           </source>
        <translation>    Computer code (hex)</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>查找与来源</source>
        <translation>Find and source</translation>
    </message>
    <message>
        <source>厂家或型号</source>
        <translation>Maker or model</translation>
    </message>
    <message>
        <source>输入即查找</source>
        <translation>Type to find</translation>
    </message>
    <message>
        <source>↑↓ 选型号，回车 = 选择</source>
        <translation>↑↓ pick a model, Enter = Select</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>来源</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>存为预设值</source>
        <translation>Save as preset</translation>
    </message>
    <message>
        <source>%1（我的）</source>
        <translation>%1 (mine)</translation>
    </message>
    <message>
        <source>主窗口现在的代码和连接存为你自己的预设值：</source>
        <translation>The main window&apos;s codes and link now become a preset of your own:</translation>
    </message>
    <message>
        <source>厂家</source>
        <translation>Maker</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>名称是空的</source>
        <translation>the name is empty</translation>
    </message>
    <message>
        <source>“%1”是 Windows 保留的设备名，不能作文件名</source>
        <translation>&quot;%1&quot; is a device name Windows reserves; it cannot name a file</translation>
    </message>
    <message>
        <source>名称不能含有字符 %1（Windows 不接受 &lt; &gt; : &quot; / \ | ? * 和控制字符）</source>
        <translation>a name cannot hold the character %1 (Windows takes no &lt; &gt; : &quot; / \ | ? * or control characters)</translation>
    </message>
    <message>
        <source>名称不能以点或空格结尾（Windows 会去掉它们）</source>
        <translation>a name cannot end in a dot or a space (Windows drops them)</translation>
    </message>
    <message>
        <source>名称太长</source>
        <translation>the name is too long</translation>
    </message>
    <message>
        <source>未设置</source>
        <translation>not set</translation>
    </message>
    <message>
        <source>厂家或型号的一部分，中文或英文，不分大小写；↑↓ 在找到的型号间移动，回车 = “选择”</source>
        <translation>Part of a maker&apos;s or model&apos;s name, in Chinese or English, any letter case; ↑↓ moves between the models found, Enter = &quot;Select&quot;</translation>
    </message>
    <message>
        <source>没有找到“%1”</source>
        <translation>Nothing found for &quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1 波特</source>
        <translation>%1 baud</translation>
    </message>
    <message>
        <source>波特率“%1”不可用（传送时按 %2）</source>
        <translation>baud rate &quot;%1&quot; cannot be used (sent as %2)</translation>
    </message>
    <message>
        <source>波特率未给出（按 9600）</source>
        <translation>baud rate not given (9600 is used)</translation>
    </message>
    <message>
        <source>校验未给出（主窗口的校验不变）</source>
        <translation>parity not given (the main window&apos;s parity stays)</translation>
    </message>
    <message>
        <source>无校验</source>
        <translation>no parity</translation>
    </message>
    <message>
        <source>奇校验</source>
        <translation>odd parity</translation>
    </message>
    <message>
        <source>偶校验</source>
        <translation>even parity</translation>
    </message>
    <message>
        <source>%1，%2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>你自己的预设值：%1</source>
        <translation>Your own preset: %1</translation>
    </message>
    <message>
        <source>这个型号文件没有写明来源</source>
        <translation>This model file names no source</translation>
    </message>
    <message>
        <source>型号文件没有给出校验：“选择”后主窗口的校验不变</source>
        <translation>The model file names no parity: after &quot;Select&quot; the main window&apos;s parity stays as it is</translation>
    </message>
    <message>
        <source>%1名称不能用：%2</source>
        <translation>%1 name cannot be used: %2</translation>
    </message>
    <message>
        <source>%1名称不能以点开头：这样的文件夹和文件不会列出</source>
        <translation>%1 name cannot start with a dot: such folders and files are not listed</translation>
    </message>
    <message>
        <source>你的预设值“%1/%2”已经存在。要替换它吗？</source>
        <translation>Your preset &quot;%1/%2&quot; exists already. Replace it?</translation>
    </message>
    <message>
        <source>预设值没有保存：%1（%2）</source>
        <translation>The preset was not saved: %1 (%2)</translation>
    </message>
    <message>
        <source>ProjecterSet</source>
        <comment>a placeholder caption in Chinese: kept as the layout has it</comment>
        <translation>Projector presets</translation>
    </message>
</context>
<context>
    <name>TrafficModel</name>
    <message>
        <source>发</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>收</source>
        <translation>Received</translation>
    </message>
    <message>
        <source>无帧字节</source>
        <translation>Unframed bytes</translation>
    </message>
    <message>
        <source>应答超时</source>
        <translation>Reply timeout</translation>
    </message>
    <message>
        <source>提示框</source>
        <translation>Message box</translation>
    </message>
    <message>
        <source>时间(ms)</source>
        <translation>Time (ms)</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>命令</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>长度</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Data</translation>
    </message>
</context>
<context>
    <name>TrafficMonitor</name>
    <message>
        <source>通讯监视</source>
        <translation>Traffic monitor</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>Unable to write to %1</source>
        <translation>Unable to write to %1</translation>
    </message>
</context>
</TS>
