<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>ChunkHexModel</name>
    <message>
        <source>字节 %1</source>
        <translation>字节 %1</translation>
    </message>
</context>
<context>
    <name>ChunkMap</name>
    <message>
        <source>未读</source>
        <translation>未读</translation>
    </message>
    <message>
        <source>已读</source>
        <translation>已读</translation>
    </message>
    <message>
        <source>已写</source>
        <translation>已写</translation>
    </message>
    <message>
        <source>已校验</source>
        <translation>已校验</translation>
    </message>
    <message>
        <source>不同</source>
        <translation>不同</translation>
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
        <translation>映像文件</translation>
    </message>
</context>
<context>
    <name>StartOptionParser</name>
    <message>
        <source>显示选项后退出。</source>
        <translation>显示选项后退出。</translation>
    </message>
    <message>
        <source>显示程序名和版本后退出。</source>
        <translation>显示程序名和版本后退出。</translation>
    </message>
    <message>
        <source>启动模拟中控，并把它的串口填入串口框。</source>
        <translation>启动模拟中控，并把它的串口填入串口框。</translation>
    </message>
    <message>
        <source>在程序内的串口 SIM 上运行模拟中控，不用伪终端。</source>
        <translation>在程序内的串口 SIM 上运行模拟中控，不用伪终端。</translation>
    </message>
    <message>
        <source>启动后把主窗口存为 PNG 图片 FILE，然后退出。</source>
        <translation>启动后把主窗口存为 PNG 图片 FILE，然后退出。</translation>
    </message>
    <message>
        <source>在串口框中填入 NAME，代替保存的串口。</source>
        <translation>在串口框中填入 NAME，代替保存的串口。</translation>
    </message>
    <message>
        <source>运行后按下主窗口或存储映像窗口的按钮 BUTTON；可重复。</source>
        <translation>运行后按下主窗口或存储映像窗口的按钮 BUTTON；可重复。</translation>
    </message>
    <message>
        <source>运行后打开菜单栏的菜单 NAME（MenuFile、MenuDevice、MenuTools、MenuHelp）；主窗口的截图包括它。</source>
        <translation>运行后打开菜单栏的菜单 NAME（MenuFile、MenuDevice、MenuTools、MenuHelp）；主窗口的截图包括它。</translation>
    </message>
    <message>
        <source>主窗口第一次绘制 N 毫秒后退出。</source>
        <translation>主窗口第一次绘制 N 毫秒后退出。</translation>
    </message>
    <message>
        <source>同时显示窗口 NAME（memory：存储映像窗口，monitor：通讯监视，options、presets：两个对话框，about：关于）；--screenshot 保存该窗口（screen：整个屏幕）。</source>
        <translation>同时显示窗口 NAME（memory：存储映像窗口，monitor：通讯监视，options、presets：两个对话框，about：关于）；--screenshot 保存该窗口（screen：整个屏幕）。</translation>
    </message>
    <message>
        <source>第一次绘制 N 毫秒后截图。</source>
        <translation>第一次绘制 N 毫秒后截图。</translation>
    </message>
    <message>
        <source>窗口的语言：zh（中文）或 en（英文）；优先于 Config.ini 和系统的设置。</source>
        <translation>窗口的语言：zh（中文）或 en（英文）；优先于 Config.ini 和系统的设置。</translation>
    </message>
    <message>
        <source>把每个提示框以“box TITLE|TEXT”写到标准错误输出，并在 N 毫秒后关闭（供脚本运行）。</source>
        <translation>把每个提示框以“box TITLE|TEXT”写到标准错误输出，并在 N 毫秒后关闭（供脚本运行）。</translation>
    </message>
    <message>
        <source>经 RS-232 串口设置教室中控。</source>
        <translation>经 RS-232 串口设置教室中控。</translation>
    </message>
    <message>
        <source>多余的参数 %1</source>
        <translation>多余的参数 %1</translation>
    </message>
    <message>
        <source>--lang 只取 zh 或 en，不取 %1</source>
        <translation>--lang 只取 zh 或 en，不取 %1</translation>
    </message>
    <message>
        <source>--%1 取毫秒数</source>
        <translation>--%1 取毫秒数</translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <source>关于</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>（程序所在文件夹）</source>
        <translation>（程序所在文件夹）</translation>
    </message>
    <message>
        <source>（用户配置文件夹：程序所在文件夹不可写）</source>
        <translation>（用户配置文件夹：程序所在文件夹不可写）</translation>
    </message>
    <message>
        <source>（用户配置文件夹：程序由安装包安装）</source>
        <translation>（用户配置文件夹：程序由安装包安装）</translation>
    </message>
    <message>
        <source>教室中控设置工具，经 RS-232 串口（38400 8N1）设置中控。</source>
        <translation>教室中控设置工具，经 RS-232 串口（38400 8N1）设置中控。</translation>
    </message>
    <message>
        <source>版本 %1，MIT 许可证发布。</source>
        <translation>版本 %1，MIT 许可证发布。</translation>
    </message>
    <message>
        <source>配置文件：%1</source>
        <translation>配置文件：%1</translation>
    </message>
    <message>
        <source>备份文件夹：%1</source>
        <translation>备份文件夹：%1</translation>
    </message>
    <message>
        <source>（该文件夹不可写时：%1）</source>
        <translation>（该文件夹不可写时：%1）</translation>
    </message>
    <message>
        <source>预设库：%1</source>
        <translation>预设库：%1</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>    开    </source>
        <translation>    开    </translation>
    </message>
    <message>
        <source>    关    </source>
        <translation>    关    </translation>
    </message>
    <message>
        <source>  视频  </source>
        <translation>  视频  </translation>
    </message>
    <message>
        <source>  电脑  </source>
        <translation>  电脑  </translation>
    </message>
    <message>
        <source>   校验位    </source>
        <translation>   校验位    </translation>
    </message>
    <message>
        <source>奇校验</source>
        <translation>奇校验</translation>
    </message>
    <message>
        <source>偶校验</source>
        <translation>偶校验</translation>
    </message>
    <message>
        <source>无校验</source>
        <translation>无校验</translation>
    </message>
    <message>
        <source>   波特率    </source>
        <translation>   波特率    </translation>
    </message>
    <message>
        <source>  打开串口  </source>
        <translation>  打开串口  </translation>
    </message>
    <message>
        <source>导出</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>导入</translation>
    </message>
    <message>
        <source>传送</source>
        <translation>传送</translation>
    </message>
    <message>
        <source>读取所有数据</source>
        <translation>读取所有数据</translation>
    </message>
    <message>
        <source>下载所有数据</source>
        <translation>下载所有数据</translation>
    </message>
    <message>
        <source>擦除所有数据</source>
        <translation>擦除所有数据</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>打开串口</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>关闭串口</translation>
    </message>
    <message>
        <source>投影机预设值</source>
        <translation>投影机预设值</translation>
    </message>
    <message>
        <source>其他设置</source>
        <translation>其他设置</translation>
    </message>
    <message>
        <source>写入后校验</source>
        <translation>写入后校验</translation>
    </message>
    <message>
        <source>存储映像</source>
        <translation>存储映像</translation>
    </message>
    <message>
        <source>通讯监视</source>
        <translation>通讯监视</translation>
    </message>
    <message>
        <source>语言 / Language</source>
        <translation>语言 / Language</translation>
    </message>
    <message>
        <source>自动（系统语言）</source>
        <translation>自动（系统语言）</translation>
    </message>
    <message>
        <source>设备的全部存储数据将被擦除，且无法恢复。
确定要擦除吗？</source>
        <translation>设备的全部存储数据将被擦除，且无法恢复。
确定要擦除吗？</translation>
    </message>
    <message>
        <source>语言将在下次启动时更改。
The language changes at the next start.</source>
        <translation>语言将在下次启动时更改。
The language changes at the next start.</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>打开串口(&amp;P)</source>
        <translation>打开串口(&amp;P)</translation>
    </message>
    <message>
        <source>关闭串口(&amp;P)</source>
        <translation>关闭串口(&amp;P)</translation>
    </message>
    <message>
        <source>导入(&amp;I)...</source>
        <translation>导入(&amp;I)...</translation>
    </message>
    <message>
        <source>导出(&amp;E)...</source>
        <translation>导出(&amp;E)...</translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation>退出(&amp;X)</translation>
    </message>
    <message>
        <source>读取所有数据(&amp;R)</source>
        <translation>读取所有数据(&amp;R)</translation>
    </message>
    <message>
        <source>下载所有数据(&amp;D)</source>
        <translation>下载所有数据(&amp;D)</translation>
    </message>
    <message>
        <source>擦除所有数据(&amp;E)</source>
        <translation>擦除所有数据(&amp;E)</translation>
    </message>
    <message>
        <source>其他设置(&amp;S)</source>
        <translation>其他设置(&amp;S)</translation>
    </message>
    <message>
        <source>写入后校验(&amp;V)</source>
        <translation>写入后校验(&amp;V)</translation>
    </message>
    <message>
        <source>投影机预设值(&amp;P)</source>
        <translation>投影机预设值(&amp;P)</translation>
    </message>
    <message>
        <source>存储映像(&amp;M)</source>
        <translation>存储映像(&amp;M)</translation>
    </message>
    <message>
        <source>通讯监视(&amp;T)</source>
        <translation>通讯监视(&amp;T)</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>设备(&amp;D)</source>
        <translation>设备(&amp;D)</translation>
    </message>
    <message>
        <source>工具(&amp;T)</source>
        <translation>工具(&amp;T)</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>串口</translation>
    </message>
    <message>
        <source>进度</source>
        <translation>进度</translation>
    </message>
    <message>
        <source>语言 / Language</source>
        <comment>the box after a choice: in the language shown</comment>
        <translation>语言 / Language</translation>
    </message>
    <message>
        <source>关于(&amp;A)</source>
        <translation>关于(&amp;A)</translation>
    </message>
    <message>
        <source>语言 / Language(&amp;L)</source>
        <translation>语言 / Language(&amp;L)</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>其他设置</source>
        <translation>其他设置</translation>
    </message>
    <message>
        <source>投影机自动开机</source>
        <translation>投影机自动开机</translation>
    </message>
    <message>
        <source>电脑自动开机</source>
        <translation>电脑自动开机</translation>
    </message>
    <message>
        <source>投影机自动关机</source>
        <translation>投影机自动关机</translation>
    </message>
    <message>
        <source>电脑自动关机</source>
        <translation>电脑自动关机</translation>
    </message>
    <message>
        <source>投影机自动切换</source>
        <translation>投影机自动切换</translation>
    </message>
    <message>
        <source>幕布联动投影机开</source>
        <translation>幕布联动投影机开</translation>
    </message>
    <message>
        <source>系统开启时降幕</source>
        <translation>系统开启时降幕</translation>
    </message>
    <message>
        <source>幕布联动投影机关</source>
        <translation>幕布联动投影机关</translation>
    </message>
    <message>
        <source>开启音量记忆</source>
        <translation>开启音量记忆</translation>
    </message>
    <message>
        <source>开启蜂鸣器</source>
        <translation>开启蜂鸣器</translation>
    </message>
    <message>
        <source>开启IO检测关机</source>
        <translation>开启IO检测关机</translation>
    </message>
    <message>
        <source>开启IO检测开机</source>
        <translation>开启IO检测开机</translation>
    </message>
    <message>
        <source>投影机关发2次232代码</source>
        <translation>投影机关发2次232代码</translation>
    </message>
    <message>
        <source>投影机关发2次红外代码</source>
        <translation>投影机关发2次红外代码</translation>
    </message>
    <message>
        <source>投影机关机延时</source>
        <translation>投影机关机延时</translation>
    </message>
    <message>
        <source>读取配置信息</source>
        <translation>读取配置信息</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>1分钟</source>
        <translation>1分钟</translation>
    </message>
    <message>
        <source>2分钟</source>
        <translation>2分钟</translation>
    </message>
    <message>
        <source>3分钟</source>
        <translation>3分钟</translation>
    </message>
    <message>
        <source>4分钟</source>
        <translation>4分钟</translation>
    </message>
    <message>
        <source>5分钟</source>
        <translation>5分钟</translation>
    </message>
    <message>
        <source>6分钟</source>
        <translation>6分钟</translation>
    </message>
    <message>
        <source>7分钟</source>
        <translation>7分钟</translation>
    </message>
    <message>
        <source>8分钟</source>
        <translation>8分钟</translation>
    </message>
    <message>
        <source>9分钟</source>
        <translation>9分钟</translation>
    </message>
    <message>
        <source>这些数值不是从当前中控读出的，设置将替换它的全部设置。
仍要设置吗？（选“否”后可先点“读取配置信息”）</source>
        <translation>这些数值不是从当前中控读出的，设置将替换它的全部设置。
仍要设置吗？（选“否”后可先点“读取配置信息”）</translation>
    </message>
    <message>
        <source>GroupBox2</source>
        <comment>a placeholder caption in Chinese: kept as the layout has it</comment>
        <translation>GroupBox2</translation>
    </message>
</context>
<context>
    <name>TMemoryWindow</name>
    <message>
        <source>存储映像</source>
        <translation>存储映像</translation>
    </message>
    <message>
        <source>例如 教室 101</source>
        <translation>例如 教室 101</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>标签</source>
        <translation>标签</translation>
    </message>
    <message>
        <source>载入为下载映像</source>
        <translation>载入为下载映像</translation>
    </message>
    <message>
        <source>保存当前映像…</source>
        <translation>保存当前映像…</translation>
    </message>
    <message>
        <source>与设备比较</source>
        <translation>与设备比较</translation>
    </message>
    <message>
        <source>下次读取的备份标签</source>
        <translation>下次读取的备份标签</translation>
    </message>
    <message>
        <source>备份</source>
        <translation>备份</translation>
    </message>
    <message>
        <source>点击一个块，查看它的 128 个字节</source>
        <translation>点击一个块，查看它的 128 个字节</translation>
    </message>
    <message>
        <source>设备中的数据</source>
        <translation>设备中的数据</translation>
    </message>
    <message>
        <source>下载的映像</source>
        <translation>下载的映像</translation>
    </message>
    <message>
        <source>尚未读写设备</source>
        <translation>尚未读写设备</translation>
    </message>
    <message>
        <source>读取所有数据</source>
        <translation>读取所有数据</translation>
    </message>
    <message>
        <source>下载所有数据</source>
        <translation>下载所有数据</translation>
    </message>
    <message>
        <source>写入后校验</source>
        <translation>写入后校验</translation>
    </message>
    <message>
        <source>与备份比较：%1</source>
        <translation>与备份比较：%1</translation>
    </message>
    <message>
        <source>第 %1 块：%2</source>
        <translation>第 %1 块：%2</translation>
    </message>
    <message>
        <source>，完全相同</source>
        <translation>，完全相同</translation>
    </message>
    <message>
        <source>载入备份</source>
        <translation>载入备份</translation>
    </message>
    <message>
        <source>把备份“%1”载入为要下载的映像？
Config.ini 中现存的映像将被替换。</source>
        <translation>把备份“%1”载入为要下载的映像？
Config.ini 中现存的映像将被替换。</translation>
    </message>
    <message>
        <source>备份文件夹：%1</source>
        <translation>备份文件夹：%1</translation>
    </message>
    <message>
        <source>%1 不能写入，备份保存在：%2</source>
        <translation>%1 不能写入，备份保存在：%2</translation>
    </message>
    <message numerus="yes">
        <source>，%n 个字节不同</source>
        <translation>
            <numerusform>，%n 个字节不同</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TProjecterSet</name>
    <message>
        <source>投影机设置</source>
        <translation>投影机设置</translation>
    </message>
    <message>
        <source>种类</source>
        <translation>种类</translation>
    </message>
    <message>
        <source>   系列     </source>
        <translation>   系列     </translation>
    </message>
    <message>
        <source>   型号       </source>
        <translation>   型号       </translation>
    </message>
    <message>
        <source>参数</source>
        <translation>参数</translation>
    </message>
    <message>
        <source>     波特率       </source>
        <translation>     波特率       </translation>
    </message>
    <message>
        <source>    校验      </source>
        <translation>    校验      </translation>
    </message>
    <message>
        <source>None(无)</source>
        <translation>None(无)</translation>
    </message>
    <message>
        <source>Odd(奇)</source>
        <translation>Odd(奇)</translation>
    </message>
    <message>
        <source>Even(偶)</source>
        <translation>Even(偶)</translation>
    </message>
    <message>
        <source>    开机（16进制码）                  </source>
        <translation>    开机（16进制码）                  </translation>
    </message>
    <message>
        <source>    关机（16进制码）             </source>
        <translation>    关机（16进制码）             </translation>
    </message>
    <message>
        <source>    视频（16进制码）           </source>
        <translation>    视频（16进制码）           </translation>
    </message>
    <message>
        <source>    电脑（16进制码）           </source>
        <translation>    电脑（16进制码）           </translation>
    </message>
    <message>
        <source>选择</source>
        <translation>选择</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>读取</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>查找与来源</source>
        <translation>查找与来源</translation>
    </message>
    <message>
        <source>厂家或型号</source>
        <translation>厂家或型号</translation>
    </message>
    <message>
        <source>输入即查找</source>
        <translation>输入即查找</translation>
    </message>
    <message>
        <source>↑↓ 选型号，回车 = 选择</source>
        <translation>↑↓ 选型号，回车 = 选择</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>来源</source>
        <translation>来源</translation>
    </message>
    <message>
        <source>存为预设值</source>
        <translation>存为预设值</translation>
    </message>
    <message>
        <source>%1（我的）</source>
        <translation>%1（我的）</translation>
    </message>
    <message>
        <source>主窗口现在的代码和连接存为你自己的预设值：</source>
        <translation>主窗口现在的代码和连接存为你自己的预设值：</translation>
    </message>
    <message>
        <source>厂家</source>
        <translation>厂家</translation>
    </message>
    <message>
        <source>型号</source>
        <translation>型号</translation>
    </message>
    <message>
        <source>名称是空的</source>
        <translation>名称是空的</translation>
    </message>
    <message>
        <source>“%1”是 Windows 保留的设备名，不能作文件名</source>
        <translation>“%1”是 Windows 保留的设备名，不能作文件名</translation>
    </message>
    <message>
        <source>名称不能含有字符 %1（Windows 不接受 &lt; &gt; : &quot; / \ | ? * 和控制字符）</source>
        <translation>名称不能含有字符 %1（Windows 不接受 &lt; &gt; : &quot; / \ | ? * 和控制字符）</translation>
    </message>
    <message>
        <source>名称不能以点或空格结尾（Windows 会去掉它们）</source>
        <translation>名称不能以点或空格结尾（Windows 会去掉它们）</translation>
    </message>
    <message>
        <source>名称太长</source>
        <translation>名称太长</translation>
    </message>
    <message>
        <source>未设置</source>
        <translation>未设置</translation>
    </message>
    <message>
        <source>厂家或型号的一部分，中文或英文，不分大小写；↑↓ 在找到的型号间移动，回车 = “选择”</source>
        <translation>厂家或型号的一部分，中文或英文，不分大小写；↑↓ 在找到的型号间移动，回车 = “选择”</translation>
    </message>
    <message>
        <source>没有找到“%1”</source>
        <translation>没有找到“%1”</translation>
    </message>
    <message>
        <source>%1 波特</source>
        <translation>%1 波特</translation>
    </message>
    <message>
        <source>波特率“%1”不可用（传送时按 %2）</source>
        <translation>波特率“%1”不可用（传送时按 %2）</translation>
    </message>
    <message>
        <source>波特率未给出（按 9600）</source>
        <translation>波特率未给出（按 9600）</translation>
    </message>
    <message>
        <source>校验未给出（主窗口的校验不变）</source>
        <translation>校验未给出（主窗口的校验不变）</translation>
    </message>
    <message>
        <source>无校验</source>
        <translation>无校验</translation>
    </message>
    <message>
        <source>奇校验</source>
        <translation>奇校验</translation>
    </message>
    <message>
        <source>偶校验</source>
        <translation>偶校验</translation>
    </message>
    <message>
        <source>%1，%2</source>
        <translation>%1，%2</translation>
    </message>
    <message>
        <source>你自己的预设值：%1</source>
        <translation>你自己的预设值：%1</translation>
    </message>
    <message>
        <source>这个型号文件没有写明来源</source>
        <translation>这个型号文件没有写明来源</translation>
    </message>
    <message>
        <source>型号文件没有给出校验：“选择”后主窗口的校验不变</source>
        <translation>型号文件没有给出校验：“选择”后主窗口的校验不变</translation>
    </message>
    <message>
        <source>%1名称不能用：%2</source>
        <translation>%1名称不能用：%2</translation>
    </message>
    <message>
        <source>%1名称不能以点开头：这样的文件夹和文件不会列出</source>
        <translation>%1名称不能以点开头：这样的文件夹和文件不会列出</translation>
    </message>
    <message>
        <source>你的预设值“%1/%2”已经存在。要替换它吗？</source>
        <translation>你的预设值“%1/%2”已经存在。要替换它吗？</translation>
    </message>
    <message>
        <source>预设值没有保存：%1（%2）</source>
        <translation>预设值没有保存：%1（%2）</translation>
    </message>
    <message>
        <source>ProjecterSet</source>
        <comment>a placeholder caption in Chinese: kept as the layout has it</comment>
        <translation>ProjecterSet</translation>
    </message>
</context>
<context>
    <name>TrafficModel</name>
    <message>
        <source>发</source>
        <translation>发</translation>
    </message>
    <message>
        <source>收</source>
        <translation>收</translation>
    </message>
    <message>
        <source>无帧字节</source>
        <translation>无帧字节</translation>
    </message>
    <message>
        <source>应答超时</source>
        <translation>应答超时</translation>
    </message>
    <message>
        <source>提示框</source>
        <translation>提示框</translation>
    </message>
    <message>
        <source>时间(ms)</source>
        <translation>时间(ms)</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>方向</translation>
    </message>
    <message>
        <source>命令</source>
        <translation>命令</translation>
    </message>
    <message>
        <source>长度</source>
        <translation>长度</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>数据</translation>
    </message>
</context>
<context>
    <name>TrafficMonitor</name>
    <message>
        <source>通讯监视</source>
        <translation>通讯监视</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>继续</translation>
    </message>
    <message>
        <source>Unable to write to %1</source>
        <translation>Unable to write to %1</translation>
    </message>
</context>
</TS>
