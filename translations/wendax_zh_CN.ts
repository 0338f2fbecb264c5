<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Artwork</name>
    <message>
        <source>Dash camera recordings, maps and telemetry</source>
        <translation>行车记录仪录像、地图与行车数据</translation>
    </message>
</context>
<context>
    <name>CErrorBoxes</name>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
</context>
<context>
    <name>CXRK5App</name>
    <message>
        <source>Wendax Player cannot start.</source>
        <translation>Wendax Player 无法启动。</translation>
    </message>
</context>
<context>
    <name>CXRKFileDetect</name>
    <message>
        <source>%1 to %2</source>
        <translation>%1 至 %2</translation>
    </message>
</context>
<context>
    <name>CXRKFileSelView</name>
    <message>
        <source>Video files (*.*)</source>
        <translation>视频文件 (*.*)</translation>
    </message>
</context>
<context>
    <name>CXRKMoviePanelView</name>
    <message>
        <source>Click on left play list.</source>
        <translation>请在左侧播放列表中选择录像。</translation>
    </message>
    <message>
        <source>Play (Space)</source>
        <translation>播放（空格）</translation>
    </message>
    <message>
        <source>Faster</source>
        <translation>加速</translation>
    </message>
    <message>
        <source>Slower</source>
        <translation>减速</translation>
    </message>
    <message>
        <source>Next file (Page Down)</source>
        <translation>下一个文件（Page Down）</translation>
    </message>
    <message>
        <source>Previous file (Page Up)</source>
        <translation>上一个文件（Page Up）</translation>
    </message>
    <message>
        <source>Take a snapshot (S)</source>
        <translation>截图（S）</translation>
    </message>
    <message>
        <source>Settings (Ctrl+,)</source>
        <translation>设置（Ctrl+,）</translation>
    </message>
    <message>
        <source>Full screen (F)</source>
        <translation>全屏（F）</translation>
    </message>
    <message>
        <source>Upload track</source>
        <translation>上传轨迹</translation>
    </message>
    <message>
        <source>Save a copy of the recording (Ctrl+S)</source>
        <translation>保存录像副本（Ctrl+S）</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Sound on/off (M)</source>
        <translation>声音开/关（M）</translation>
    </message>
</context>
<context>
    <name>Cameras</name>
    <message>
        <source>front</source>
        <translation>前</translation>
    </message>
    <message>
        <source>rear</source>
        <translation>后</translation>
    </message>
    <message>
        <source>interior</source>
        <translation>车内</translation>
    </message>
</context>
<context>
    <name>ClipExport</name>
    <message>
        <source>unknown error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>one has no such stream</source>
        <translation>其中一个没有这种数据流</translation>
    </message>
    <message>
        <source>%1 against %2</source>
        <translation>%1 与 %2 不同</translation>
    </message>
    <message>
        <source>%1x%2 against %3x%4</source>
        <translation>%1x%2 与 %3x%4 不同</translation>
    </message>
    <message>
        <source>%1 Hz against %2 Hz</source>
        <translation>%1 Hz 与 %2 Hz 不同</translation>
    </message>
    <message>
        <source>%1 against %2 sound channels</source>
        <translation>%1 与 %2 个声道不同</translation>
    </message>
    <message>
        <source>%1 with other encoder settings</source>
        <translation>%1，编码设置不同</translation>
    </message>
    <message>
        <source>%1 is not a recording that can be read</source>
        <translation>%1 不是可读取的录像</translation>
    </message>
    <message>
        <source>The GStreamer elements filesrc and %1 are missing</source>
        <translation>缺少 GStreamer 元件 filesrc 和 %1</translation>
    </message>
    <message>
        <source>%1 holds no video stream</source>
        <translation>%1 不含视频流</translation>
    </message>
    <message>
        <source>%1 does not say how long it is</source>
        <translation>%1 未注明其时长</translation>
    </message>
    <message>
        <source>Cannot seek in %1</source>
        <translation>无法在 %1 中定位</translation>
    </message>
    <message>
        <source>%1 holds no frame to start from</source>
        <translation>%1 中没有可作为起点的画面</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>The video stream&apos;s format is not known</source>
        <translation>视频流的格式未知</translation>
    </message>
    <message>
        <source>An MP4 file cannot carry the recording&apos;s %1 video as recorded; save the clip as a .mov file, or export it with the overlay</source>
        <translation>MP4 文件无法原样容纳该录像的 %1 视频；请将片段保存为 .mov 文件，或带叠加信息导出</translation>
    </message>
    <message>
        <source>An MP4 file cannot carry the recording&apos;s %1 sound as recorded; save the clip as a .mov file, or export it with the overlay</source>
        <translation>MP4 文件无法原样容纳该录像的 %1 声音；请将片段保存为 .mov 文件，或带叠加信息导出</translation>
    </message>
    <message>
        <source>The video&apos;s format (%1) cannot be copied into an MP4 file; export it with the overlay</source>
        <translation>该视频格式（%1）无法复制到 MP4 文件中；请使用叠加信息导出</translation>
    </message>
    <message>
        <source>The GStreamer elements %1, filesink and appsrc are missing</source>
        <translation>缺少 GStreamer 元件 %1、filesink 和 appsrc</translation>
    </message>
    <message>
        <source>The GStreamer elements for the overlay are missing (decodebin, overlaycomposition, x264enc)</source>
        <translation>缺少叠加信息所需的 GStreamer 元件（decodebin、overlaycomposition、x264enc）</translation>
    </message>
    <message>
        <source>Cannot connect the video to the %1 muxer</source>
        <translation>无法将视频连接到 %1 复用器</translation>
    </message>
    <message>
        <source>The GStreamer elements for the sound are missing (avenc_aac)</source>
        <translation>缺少声音所需的 GStreamer 元件（avenc_aac）</translation>
    </message>
    <message>
        <source>Cannot connect the sound to the %1 muxer</source>
        <translation>无法将声音连接到 %1 复用器</translation>
    </message>
    <message>
        <source>Cannot start writing %1</source>
        <translation>无法开始写入 %1</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>%1 and %2 cannot be joined into one clip: %3. A clip joins recordings of one format; export them one by one</source>
        <translation>%1 和 %2 无法合并为一个片段：%3。片段只能合并同一格式的录像；请逐个导出</translation>
    </message>
    <message>
        <source>No recording to export</source>
        <translation>没有可导出的录像</translation>
    </message>
    <message>
        <source>The span&apos;s end must come after its start</source>
        <translation>片段的终点必须在起点之后</translation>
    </message>
    <message>
        <source>The span starts after the end of the recordings</source>
        <translation>片段的起点在录像结束之后</translation>
    </message>
    <message>
        <source>Cannot write the creation time into %1</source>
        <translation>无法将创建时间写入 %1</translation>
    </message>
    <message>
        <source>The clip was not exported; nothing was written.</source>
        <translation>片段未能导出；未写入任何文件。</translation>
    </message>
    <message>
        <source>The %1 camera has no file of the recording %2</source>
        <translation>%1 摄像头没有录像 %2 的文件</translation>
    </message>
    <message>
        <source>Cannot lay out the cameras&apos; pictures</source>
        <translation>无法排列各摄像头的画面</translation>
    </message>
    <message>
        <source>The GStreamer element compositor is missing</source>
        <translation>缺少 GStreamer 元件 compositor</translation>
    </message>
</context>
<context>
    <name>ClipOverlay</name>
    <message>
        <source>No GPS record</source>
        <translation>无 GPS 记录</translation>
    </message>
    <message>
        <source>No GPS fix</source>
        <translation>无 GPS 定位</translation>
    </message>
    <message>
        <source>%1 mph</source>
        <translation>%1 英里/小时</translation>
    </message>
    <message>
        <source>%1 km/h</source>
        <translation>%1 公里/小时</translation>
    </message>
</context>
<context>
    <name>ClipSpan</name>
    <message>
        <source>%1 is the recording %2 itself; choose another name or folder</source>
        <translation>%1 就是录像 %2 本身；请选择其他名称或文件夹</translation>
    </message>
    <message>
        <source>%1 is the side file of the recording %2; choose another name or folder</source>
        <translation>%1 是录像 %2 的附属文件；请选择其他名称或文件夹</translation>
    </message>
    <message>
        <source>%1 would become the side file of the recording %2; choose another name or folder</source>
        <translation>%1 将成为录像 %2 的附属文件；请选择其他名称或文件夹</translation>
    </message>
</context>
<context>
    <name>Events</name>
    <message>
        <source>Hard braking</source>
        <translation>急刹车</translation>
    </message>
    <message>
        <source>Hard acceleration</source>
        <translation>急加速</translation>
    </message>
    <message>
        <source>Sharp turn</source>
        <translation>急转弯</translation>
    </message>
    <message>
        <source>Impact</source>
        <translation>碰撞</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停车</translation>
    </message>
    <message>
        <source>Speeding</source>
        <translation>超速</translation>
    </message>
    <message>
        <source>No GPS</source>
        <translation>无 GPS</translation>
    </message>
    <message>
        <source>Camera event</source>
        <translation>摄像机事件</translation>
    </message>
    <message>
        <source>%1 g</source>
        <translation>%1 g</translation>
    </message>
    <message>
        <source>%1 mph</source>
        <translation>%1 英里/小时</translation>
    </message>
    <message>
        <source>%1 km/h</source>
        <translation>%1 公里/小时</translation>
    </message>
</context>
<context>
    <name>Instruments</name>
    <message>
        <source>3-axis accelerometer</source>
        <translation>三轴加速度</translation>
    </message>
</context>
<context>
    <name>Library</name>
    <message>
        <source>Cannot read %1</source>
        <translation>无法读取 %1</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>The copy of %1 does not read back as it was written</source>
        <translation>%1 的副本读回的内容与写入的不一致</translation>
    </message>
    <message>
        <source>No free name for %1 in %2</source>
        <translation>%2 中没有可用于 %1 的名称</translation>
    </message>
    <message>
        <source>%1 is taken by another file</source>
        <translation>%1 已被另一个文件占用</translation>
    </message>
    <message>
        <source>Cannot make the library folder %1</source>
        <translation>无法创建资料库文件夹 %1</translation>
    </message>
    <message>
        <source>The library folder %1 is on the card %2, and nothing is ever written on a card</source>
        <translation>资料库文件夹 %1 位于存储卡 %2 上，而程序从不向存储卡写入任何内容</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>The picture could not be saved in the temporary folder %1.</source>
        <translation>无法将图片保存到临时文件夹 %1。</translation>
    </message>
</context>
<context>
    <name>RecordingCopy</name>
    <message>
        <source>Cannot make the folder %1: %2</source>
        <translation>无法创建文件夹 %1：%2</translation>
    </message>
</context>
<context>
    <name>SafeFile</name>
    <message>
        <source>a folder</source>
        <translation>文件夹</translation>
    </message>
    <message>
        <source>a FIFO (named pipe)</source>
        <translation>命名管道（FIFO）</translation>
    </message>
    <message>
        <source>a device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>套接字</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>不是普通文件</translation>
    </message>
    <message>
        <source>%1 is %2, not a regular file; it is left as it is</source>
        <translation>%1 是%2，不是普通文件；保持原样</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>%1 %2: %3</source>
        <translation>%1 %2：%3</translation>
    </message>
    <message>
        <source>No file name given</source>
        <translation>未提供文件名</translation>
    </message>
    <message>
        <source>%1 is a link to a file that does not exist; it is left as it is</source>
        <translation>%1 是指向不存在文件的链接；保持原样</translation>
    </message>
    <message>
        <source>%1 already exists</source>
        <translation>%1 已存在</translation>
    </message>
    <message>
        <source>Cannot write</source>
        <translation>无法写入</translation>
    </message>
    <message>
        <source>Cannot write %1: not opened</source>
        <translation>无法写入 %1：未打开</translation>
    </message>
    <message>
        <source>%1 is the recording itself; choose another name or folder</source>
        <translation>%1 就是录像本身；请选择其他名称或文件夹</translation>
    </message>
</context>
<context>
    <name>Scan</name>
    <message>
        <source>Checking recordings</source>
        <translation>正在检查录像</translation>
    </message>
    <message>
        <source>Looking for recordings</source>
        <translation>正在查找录像</translation>
    </message>
    <message>
        <source>Reading telemetry</source>
        <translation>正在读取行车数据</translation>
    </message>
    <message>
        <source>Reading the recording&apos;s telemetry</source>
        <translation>正在读取录像的行车数据</translation>
    </message>
    <message>
        <source>Finding events</source>
        <translation>正在查找事件</translation>
    </message>
</context>
<context>
    <name>Snapshot</name>
    <message>
        <source>The frame from the renderer is damaged</source>
        <translation>渲染器提供的画面已损坏</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>%1 is not a complete picture (%2 bytes)</source>
        <translation>%1 不是完整的图片（%2 字节）</translation>
    </message>
    <message>
        <source>Cannot make the snapshot folder %1: %2</source>
        <translation>无法创建截图文件夹 %1：%2</translation>
    </message>
    <message>
        <source>The snapshot folder %1 is not a folder</source>
        <translation>截图文件夹 %1 不是文件夹</translation>
    </message>
    <message>
        <source>The snapshot folder %1 has no free name left for %2</source>
        <translation>截图文件夹 %1 中已没有可用于 %2 的文件名</translation>
    </message>
    <message>
        <source>The snapshot could not be saved.</source>
        <translation>截图无法保存。</translation>
    </message>
</context>
<context>
    <name>TempFolder</name>
    <message>
        <source>There is no temporary folder.</source>
        <translation>没有临时文件夹。</translation>
    </message>
    <message>
        <source>The private temporary folder %1 cannot be made: %2.</source>
        <translation>无法创建私有临时文件夹 %1：%2。</translation>
    </message>
    <message>
        <source>The private temporary folder %1 is refused: it is a symbolic link, not a folder, or a folder of another user. Someone may have made it to read or change this program&apos;s files; remove it and start again.</source>
        <translation>私有临时文件夹 %1 被拒绝：它是符号链接、不是文件夹或属于其他用户。可能有人创建它来读取或篡改本程序的文件；请删除后重新启动。</translation>
    </message>
    <message>
        <source>The private temporary folder %1 is refused: other users can write to it. Remove it and start again.</source>
        <translation>私有临时文件夹 %1 被拒绝：其他用户可以写入。请删除后重新启动。</translation>
    </message>
    <message>
        <source>The private temporary folder %1 cannot be made.</source>
        <translation>无法创建私有临时文件夹 %1。</translation>
    </message>
</context>
<context>
    <name>cVideo</name>
    <message>
        <source>ffdshow video error&lt;%1&gt;!!</source>
        <translation>ffdshow 视频错误&lt;%1&gt;！</translation>
    </message>
    <message>
        <source>ffdshow audio error!!</source>
        <translation>ffdshow 音频错误！</translation>
    </message>
    <message>
        <source>LAV splitter error!!</source>
        <translation>LAV 分离器错误！</translation>
    </message>
    <message>
        <source>Coudn&apos;t load any ffdshow!!</source>
        <translation>无法加载 ffdshow！</translation>
    </message>
    <message>
        <source>Microsoft DTVDVD Audio error!!</source>
        <translation>Microsoft DTVDVD 音频错误！</translation>
    </message>
</context>
<context>
    <name>wendax::CAboutDlg</name>
    <message>
        <source>Version: %1
Build: %2</source>
        <translation>版本：%1
构建：%2</translation>
    </message>
    <message>
        <source>Copyright © ZELMORINC. All rights reserved. Wendax Player is provided as is, without warranty of any kind. Map tiles and street addresses come from online services under their own terms; recordings and positions stay on this computer.</source>
        <translation>Copyright © ZELMORINC。保留所有权利。Wendax Player 按“原样”提供，不附带任何担保。地图图块和街道地址来自在线服务，适用其各自的条款；录像和位置信息保留在本机上。</translation>
    </message>
    <message>
        <source>About Wendax</source>
        <translation>关于 Wendax</translation>
    </message>
    <message>
        <source>Visit our website </source>
        <translation>访问我们的网站 </translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>wendax::CClipExportDlg</name>
    <message>
        <source>Export clip</source>
        <translation>导出片段</translation>
    </message>
    <message>
        <source>From %1 to the end of %2</source>
        <translation>从 %1 到 %2 结束</translation>
    </message>
    <message>
        <source>From %1 to %2 of %3</source>
        <translation>%3 中从 %1 到 %2</translation>
    </message>
    <message numerus="yes">
        <source>From %1 of %2 to the end of the drive (%n recordings)</source>
        <translation>
            <numerusform>从 %2 的 %1 到行程结束（%n 个录像）</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>From %1 of %2 to %3 of %4 (%n recordings)</source>
        <translation>
            <numerusform>从 %2 的 %1 到 %4 的 %3（%n 个录像）</numerusform>
        </translation>
    </message>
    <message>
        <source>Save as:</source>
        <translation>另存为：</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>浏览...</translation>
    </message>
    <message>
        <source>With overlay (date and time, speed, position, G-sensor trace drawn on the picture)</source>
        <translation>叠加信息（在画面上绘制日期时间、速度、位置和重力感应曲线）</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Choose where to save the clip.</source>
        <translation>请选择片段的保存位置。</translation>
    </message>
    <message>
        <source>Files that will be written:</source>
        <translation>将写入以下文件：</translation>
    </message>
    <message>
        <source>The picture is encoded anew with the overlay and starts exactly at %1. This takes longer than a copy.</source>
        <translation>画面将连同叠加信息重新编码，并精确地从 %1 开始。这比直接复制耗时更长。</translation>
    </message>
    <message>
        <source>The video is copied as recorded, from the key frame at or before %1.</source>
        <translation>视频按原样复制，从 %1 处或之前的关键帧开始。</translation>
    </message>
    <message>
        <source>The video is copied as recorded; it starts at %1.</source>
        <translation>视频按原样复制；从 %1 开始。</translation>
    </message>
    <message>
        <source>The video is copied as recorded, so it starts at the key frame at %1, %2 s before the start mark.</source>
        <translation>视频按原样复制，因此从 %1 处的关键帧开始，比起点标记早 %2 秒。</translation>
    </message>
    <message>
        <source>MP4 video (*.mp4)</source>
        <translation>MP4 视频 (*.mp4)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>The folder %1 does not exist.</source>
        <translation>文件夹 %1 不存在。</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 已存在。
要替换它吗？</translation>
    </message>
    <message>
        <source>These files already exist:
%1
Do you want to replace them?</source>
        <translation>以下文件已存在：
%1
要替换它们吗？</translation>
    </message>
    <message>
        <source>Exporting...</source>
        <translation>正在导出...</translation>
    </message>
    <message>
        <source>Written:</source>
        <translation>已写入：</translation>
    </message>
    <message>
        <source>The export was cancelled; nothing was written.</source>
        <translation>导出已取消；未写入任何文件。</translation>
    </message>
    <message>
        <source>%1 (the file the link %2 names)</source>
        <translation>%1（链接 %2 所指向的文件）</translation>
    </message>
    <message>
        <source>An MP4 file cannot carry the recording&apos;s %1 as recorded, so the copy is a QuickTime .mov file.</source>
        <translation>MP4 文件无法原样容纳该录像的 %1，因此副本为 QuickTime .mov 文件。</translation>
    </message>
    <message>
        <source>It starts at the key frame at %1, %2 s before the start mark.</source>
        <translation>它从 %1 处的关键帧开始，比起始标记早 %2 秒。</translation>
    </message>
    <message>
        <source>It starts at %1.</source>
        <translation>它从 %1 开始。</translation>
    </message>
    <message>
        <source>QuickTime video (*.mov)</source>
        <translation>QuickTime 视频 (*.mov)</translation>
    </message>
    <message>
        <source>Exporting... about %1 left</source>
        <translation>正在导出... 约剩 %1</translation>
    </message>
    <message>
        <source>Cameras:</source>
        <translation>摄像头：</translation>
    </message>
    <message>
        <source>The main picture only</source>
        <translation>仅主画面</translation>
    </message>
    <message>
        <source>Each camera in a file of its own</source>
        <translation>每个摄像头各存一个文件</translation>
    </message>
    <message>
        <source>All cameras in one picture, inset</source>
        <translation>所有摄像头合成一个画面（画中画）</translation>
    </message>
    <message>
        <source>All cameras in one picture, side by side</source>
        <translation>所有摄像头合成一个画面（并排）</translation>
    </message>
    <message>
        <source>Show in folder</source>
        <translation>在文件夹中显示</translation>
    </message>
    <message>
        <source>The cameras&apos; pictures are laid out in one picture, encoded anew, that starts exactly at %1. This takes longer than a copy.</source>
        <translation>各摄像头的画面合成为一个画面并重新编码，正好从 %1 开始。这比复制耗时更长。</translation>
    </message>
</context>
<context>
    <name>wendax::CEventList</name>
    <message>
        <source>Event</source>
        <translation>事件</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>数值</translation>
    </message>
    <message>
        <source>Event (%1)</source>
        <translation>事件（%1）</translation>
    </message>
    <message>
        <source>This drive has no telemetry, so no events.</source>
        <translation>此行程没有遥测数据，因此没有事件。</translation>
    </message>
    <message>
        <source>No events in this drive.</source>
        <translation>此行程中没有事件。</translation>
    </message>
    <message>
        <source>The drive&apos;s events are found when its telemetry is read.</source>
        <translation>读取遥测数据后即可找到此行程的事件。</translation>
    </message>
    <message>
        <source>Play from just before it</source>
        <translation>从事件前稍早处播放</translation>
    </message>
    <message>
        <source>Export this event...</source>
        <translation>导出此事件...</translation>
    </message>
</context>
<context>
    <name>wendax::CEventSettingsDlg</name>
    <message>
        <source> s</source>
        <translation> 秒</translation>
    </message>
    <message>
        <source>Events</source>
        <translation>事件</translation>
    </message>
    <message>
        <source>Hard braking and acceleration from</source>
        <translation>急刹车和急加速阈值</translation>
    </message>
    <message>
        <source>Sharp turn from</source>
        <translation>急转弯阈值</translation>
    </message>
    <message>
        <source>Impact from</source>
        <translation>碰撞阈值</translation>
    </message>
    <message>
        <source>Stops of at least</source>
        <translation>停车至少</translation>
    </message>
    <message>
        <source> mph</source>
        <translation> 英里/小时</translation>
    </message>
    <message>
        <source> km/h</source>
        <translation> 公里/小时</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Speeding above</source>
        <translation>超速阈值</translation>
    </message>
    <message>
        <source>An event&apos;s clip starts before it by</source>
        <translation>事件片段提前开始</translation>
    </message>
    <message>
        <source>and ends after it by</source>
        <translation>并在事件后延续</translation>
    </message>
    <message>
        <source>Look for</source>
        <translation>查找</translation>
    </message>
</context>
<context>
    <name>wendax::CKeysDlg</name>
    <message>
        <source>Keys</source>
        <translation>快捷键</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>按键</translation>
    </message>
    <message>
        <source>What it does</source>
        <translation>作用</translation>
    </message>
    <message>
        <source>Play / pause</source>
        <translation>播放 / 暂停</translation>
    </message>
    <message>
        <source>5 s back</source>
        <translation>后退 5 秒</translation>
    </message>
    <message>
        <source>5 s forward</source>
        <translation>前进 5 秒</translation>
    </message>
    <message>
        <source>Volume up</source>
        <translation>音量增大</translation>
    </message>
    <message>
        <source>Volume down</source>
        <translation>音量减小</translation>
    </message>
    <message>
        <source>Sound on / off</source>
        <translation>声音开 / 关</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>截图</translation>
    </message>
    <message>
        <source>Snapshot of each camera</source>
        <translation>每个摄像头各截一张图</translation>
    </message>
    <message>
        <source>Next layout of the cameras&apos; pictures</source>
        <translation>摄像头画面的下一种布局</translation>
    </message>
    <message>
        <source>Full screen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <source>Previous recording</source>
        <translation>上一个录像</translation>
    </message>
    <message>
        <source>Next recording</source>
        <translation>下一个录像</translation>
    </message>
    <message>
        <source>Save a copy of the recording</source>
        <translation>保存录像副本</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Leave full screen</source>
        <translation>退出全屏</translation>
    </message>
    <message>
        <source>Start of the clip</source>
        <translation>片段开始</translation>
    </message>
    <message>
        <source>End of the clip</source>
        <translation>片段结束</translation>
    </message>
    <message>
        <source>Export the clip</source>
        <translation>导出片段</translation>
    </message>
    <message>
        <source>Slower</source>
        <translation>减速</translation>
    </message>
    <message>
        <source>Faster</source>
        <translation>加速</translation>
    </message>
    <message>
        <source>Normal speed</source>
        <translation>正常速度</translation>
    </message>
    <message>
        <source>Open a folder</source>
        <translation>打开文件夹</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>These keys</source>
        <translation>这些快捷键</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Next camera as the main picture</source>
        <translation>下一个摄像头作为主画面</translation>
    </message>
    <message>
        <source>Next event of the drive</source>
        <translation>本次行程的下一个事件</translation>
    </message>
    <message>
        <source>Previous event of the drive</source>
        <translation>本次行程的上一个事件</translation>
    </message>
    <message>
        <source>Keep the recording in the library</source>
        <translation>将此录像保存到资料库</translation>
    </message>
    <message>
        <source>Keep the drive in the library</source>
        <translation>将此行程保存到资料库</translation>
    </message>
    <message>
        <source>Keep every emergency recording of the card</source>
        <translation>保存存储卡上的所有紧急录像</translation>
    </message>
</context>
<context>
    <name>wendax::CLibraryKeepNotice</name>
    <message>
        <source>Keep them</source>
        <translation>保留</translation>
    </message>
    <message>
        <source>Not now</source>
        <translation>暂不</translation>
    </message>
    <message>
        <source>1 emergency recording</source>
        <translation>1 个紧急录像</translation>
    </message>
    <message>
        <source>%1 emergency recordings</source>
        <translation>%1 个紧急录像</translation>
    </message>
    <message>
        <source>1 drive with an event</source>
        <translation>1 段有事件的行程</translation>
    </message>
    <message>
        <source>%1 drives with an event</source>
        <translation>%1 段有事件的行程</translation>
    </message>
    <message>
        <source>Not kept yet: %1</source>
        <translation>尚未保留：%1</translation>
    </message>
</context>
<context>
    <name>wendax::CLibrarySearchBar</name>
    <message>
        <source>Any day</source>
        <translation>任意日期</translation>
    </message>
    <message>
        <source>Recorded on or after this day</source>
        <translation>在此日期当天或之后录制</translation>
    </message>
    <message>
        <source>Recorded on or before this day</source>
        <translation>在此日期当天或之前录制</translation>
    </message>
    <message>
        <source>Recordings with an event of this kind</source>
        <translation>含有此类事件的录像</translation>
    </message>
    <message>
        <source>Near: address, or latitude, longitude</source>
        <translation>附近：地址，或纬度, 经度</translation>
    </message>
    <message>
        <source>Looking up “%1”…</source>
        <translation>正在查找“%1”…</translation>
    </message>
    <message>
        <source>Addresses are looked up only with a geocoding key (GeocoderKey in the settings): type the place as latitude, longitude</source>
        <translation>只有设置了地理编码密钥（设置中的 GeocoderKey）才能查找地址：请以“纬度, 经度”输入地点</translation>
    </message>
    <message>
        <source>“%1” was not found</source>
        <translation>未找到“%1”</translation>
    </message>
    <message>
        <source>“%1” was not found: the geocoding service answered %2 (%3)</source>
        <translation>未找到“%1”：地理编码服务回复 %2（%3）</translation>
    </message>
    <message>
        <source>“%1” was not looked up: the geocoding service did not answer</source>
        <translation>未查找“%1”：地理编码服务没有应答</translation>
    </message>
    <message>
        <source>“%1” is looked up when you search: searched everywhere</source>
        <translation>搜索时才会查找“%1”：已在所有地点搜索</translation>
    </message>
    <message>
        <source>Recordings that passed near this address or position (degrees, north and east positive)</source>
        <translation>经过此地址或位置附近的录像（单位为度，北纬和东经为正）</translation>
    </message>
    <message>
        <source>How far from the position</source>
        <translation>距该位置多远</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>Any event</source>
        <translation>任意事件</translation>
    </message>
    <message>
        <source>The place reads as latitude, longitude in degrees, such as 48.137, 11.575</source>
        <translation>位置应写作以度为单位的纬度, 经度，例如 48.137, 11.575</translation>
    </message>
    <message>
        <source>Map area</source>
        <translation>地图区域</translation>
    </message>
    <message>
        <source>Recordings that passed through the area the map shows</source>
        <translation>经过地图所示区域的录像</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>地图</translation>
    </message>
    <message>
        <source>The drives found, on the map: a click on one plays it from there</source>
        <translation>在地图上显示找到的行程：点击其中一条即从该处播放</translation>
    </message>
</context>
<context>
    <name>wendax::CListBoxCH</name>
    <message>
        <source>Can&apos;t find thumbnail image.</source>
        <translation>找不到缩略图。</translation>
    </message>
    <message>
        <source>No recordings here.

Put in the camera&apos;s memory card, or choose a folder with the folder button above, or drop a folder here.</source>
        <translation>这里没有录像。

请插入行车记录仪的存储卡，或用上方的文件夹按钮选择文件夹，或将文件夹拖到这里。</translation>
    </message>
</context>
<context>
    <name>wendax::CMainFrame</name>
    <message>
        <source>The last run ended abruptly: video decoding was switched to %1 (Settings, Ctrl+, switches it back)</source>
        <translation>上次运行意外结束：视频解码已切换为%1（可在“设置”（Ctrl+,）中切换回来）</translation>
    </message>
    <message>
        <source>Cannot open %1: it does not exist</source>
        <translation>无法打开 %1：它不存在</translation>
    </message>
    <message>
        <source>Cannot open %1: the name is too long (%2 characters)</source>
        <translation>无法打开 %1：名称过长（%2 个字符）</translation>
    </message>
    <message>
        <source>Cannot open %1: permission denied</source>
        <translation>无法打开 %1：权限不足</translation>
    </message>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>Cannot open %1: it is neither a folder nor a recording</source>
        <translation>无法打开 %1：它既不是文件夹也不是录像</translation>
    </message>
    <message>
        <source>Open the snapshot&apos;s folder</source>
        <translation>打开截图所在文件夹</translation>
    </message>
    <message>
        <source>Snapshot saved: %1</source>
        <translation>截图已保存：%1</translation>
    </message>
</context>
<context>
    <name>wendax::CProgressDlg</name>
    <message>
        <source>Starting</source>
        <translation>正在开始</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1/%2</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>Reading recordings</source>
        <translation>正在读取录像</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>wendax::CSettingDlg</name>
    <message>
        <source>Automatic</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>手动</translation>
    </message>
    <message>
        <source>Switch to %1</source>
        <translation>切换为%1</translation>
    </message>
    <message>
        <source>This is not a folder of this computer. Enter a folder name such as Images, and snapshots are saved in that folder beside each recording, or the full path of a folder here, such as %1.</source>
        <translation>这不是本机上的文件夹。请输入文件夹名称（如 Images），截图将保存在每个录像旁边的该文件夹中；或输入本机文件夹的完整路径，例如 %1。</translation>
    </message>
    <message>
        <source>The snapshot folder can have at most %1 characters.</source>
        <translation>截图路径最多只能有 %1 个字符。</translation>
    </message>
    <message>
        <source>Restore all settings to their defaults? The player closes afterwards.</source>
        <translation>将所有设置恢复为默认值吗？之后播放器将关闭。</translation>
    </message>
    <message>
        <source>Restore defaults</source>
        <translation>恢复默认设置</translation>
    </message>
    <message>
        <source>The settings could not be restored to their defaults: the settings file cannot be written (it may be read-only). Nothing was changed.</source>
        <translation>无法恢复默认设置：设置文件无法写入（可能是只读的）。没有任何更改。</translation>
    </message>
    <message>
        <source>Not a folder of this computer</source>
        <translation>不是本机上的文件夹</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Snapshot folder</source>
        <translation>截图路径</translation>
    </message>
    <message>
        <source>&lt;path preview&gt;</source>
        <translation>&lt;路径预览&gt;</translation>
    </message>
    <message>
        <source>Video decoding</source>
        <translation>视频解码方式</translation>
    </message>
    <message>
        <source>Current:</source>
        <translation>当前：</translation>
    </message>
    <message>
        <source>&lt;mode&gt;</source>
        <translation>&lt;方式&gt;</translation>
    </message>
    <message>
        <source>Switch decoding mode</source>
        <translation>切换解码方式</translation>
    </message>
    <message>
        <source>Speed unit</source>
        <translation>速度单位</translation>
    </message>
    <message>
        <source>km/h</source>
        <translation>km/h</translation>
    </message>
    <message>
        <source>mph</source>
        <translation>mph</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>The player speaks the chosen language from its next start.</source>
        <translation>所选语言将在播放器下次启动时生效。</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>界面语言</translation>
    </message>
    <message>
        <source>System</source>
        <translation>跟随系统</translation>
    </message>
    <message>
        <source>The settings could not be saved: the settings file cannot be written (it may be read-only). They apply until the program ends.</source>
        <translation>无法保存设置：设置文件无法写入（可能是只读的）。这些设置在程序结束前有效。</translation>
    </message>
    <message>
        <source>Events...</source>
        <translation>事件...</translation>
    </message>
</context>
<context>
    <name>wendax::CSleepInhibitor</name>
    <message>
        <source>Playing a recording</source>
        <translation>正在播放录像</translation>
    </message>
</context>
<context>
    <name>wendax::CXRK5App</name>
    <message>
        <source>%1 is scanned, but the settings file cannot be written (it may be read-only): the next start begins with the folder stored before</source>
        <translation>正在扫描 %1，但设置文件无法写入（可能是只读的）：下次启动时仍从之前保存的文件夹开始</translation>
    </message>
</context>
<context>
    <name>wendax::CXRKFileSelView</name>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Open a folder of recordings</source>
        <translation>打开录像文件夹</translation>
    </message>
    <message>
        <source>damaged or not finished (the camera may have lost power while recording)</source>
        <translation>已损坏或未完成（录制时记录仪可能断电）</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>无法读取</translation>
    </message>
    <message>
        <source>deleted during the scan</source>
        <translation>扫描期间被删除</translation>
    </message>
    <message>
        <source>1 file could not be listed</source>
        <translation>1 个文件无法列出</translation>
    </message>
    <message>
        <source>%1 files could not be listed</source>
        <translation>%1 个文件无法列出</translation>
    </message>
    <message>
        <source>Left out of the list:</source>
        <translation>未列出的文件：</translation>
    </message>
    <message>
        <source>File not found:
%1</source>
        <translation>找不到文件：
%1</translation>
    </message>
    <message>
        <source>

It was removed from the list.</source>
        <translation>

已将其从列表中移除。</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 已存在。
要替换它吗？</translation>
    </message>
    <message>
        <source>These files already exist:
%1
Do you want to replace them?</source>
        <translation>以下文件已存在：
%1
要替换它们吗？</translation>
    </message>
    <message>
        <source>Copy saved: %1</source>
        <translation>副本已保存：%1</translation>
    </message>
    <message>
        <source>Copy saved: %1 with %2</source>
        <translation>副本已保存：%1 及 %2</translation>
    </message>
    <message>
        <source>%1
Snapshot at %2</source>
        <translation>%1
截图位置 %2</translation>
    </message>
    <message>
        <source>Duration: %1</source>
        <translation>时长：%1</translation>
    </message>
    <message>
        <source>Drive: %1</source>
        <translation>行程：%1</translation>
    </message>
    <message>
        <source>Front camera: %1</source>
        <translation>前摄像头：%1</translation>
    </message>
    <message>
        <source>Rear camera: %1</source>
        <translation>后摄像头：%1</translation>
    </message>
    <message>
        <source>Interior camera: %1</source>
        <translation>车内摄像头：%1</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>以及另外 %1 个</translation>
    </message>
    <message>
        <source>%1 recordings are no longer there (deleted, or their card was taken out):</source>
        <translation>%1 个录像已不存在（已被删除，或其存储卡已被取出）：</translation>
    </message>
    <message>
        <source>

They were removed from the list.</source>
        <translation>

已将它们从列表中移除。</translation>
    </message>
    <message>
        <source>damaged: it holds no video (its index was overwritten)</source>
        <translation>已损坏：其中没有视频（其索引已被覆盖）</translation>
    </message>
    <message>
        <source>The copy was not saved.</source>
        <translation>副本未保存。</translation>
    </message>
    <message>
        <source>These recordings are in the library already</source>
        <translation>这些录像已在资料库中</translation>
    </message>
    <message>
        <source>No emergency recordings to keep</source>
        <translation>没有需要保留的紧急录像</translation>
    </message>
    <message>
        <source>Choose a recording to keep</source>
        <translation>请选择要保留的录像</translation>
    </message>
    <message>
        <source>Keeping recordings in the library</source>
        <translation>正在将录像保留到资料库</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Keeping</source>
        <translation>保留</translation>
    </message>
    <message>
        <source>Some recordings could not be kept:
%1</source>
        <translation>部分录像未能保留：
%1</translation>
    </message>
    <message>
        <source>Keep the recording in the library	K</source>
        <translation>将录像保留到资料库	K</translation>
    </message>
    <message>
        <source>Keep the drive in the library	Shift+K</source>
        <translation>将行程保留到资料库	Shift+K</translation>
    </message>
    <message>
        <source>Keep every emergency recording of the card	Ctrl+K</source>
        <translation>保留存储卡上的所有紧急录像	Ctrl+K</translation>
    </message>
    <message>
        <source>Keeping %1
the last recording, %2 left</source>
        <translation>正在保留 %1
最后一个录像，还剩 %2</translation>
    </message>
    <message>
        <source>Keeping %1
%2 recordings to go, %3 left</source>
        <translation>正在保留 %1
还有 %2 个录像，还剩 %3</translation>
    </message>
    <message>
        <source>Keeping cancelled: %1</source>
        <translation>保留已取消：%1</translation>
    </message>
    <message>
        <source>1 recording kept</source>
        <translation>已保留 1 个录像</translation>
    </message>
    <message>
        <source>%1 recordings kept</source>
        <translation>已保留 %1 个录像</translation>
    </message>
    <message>
        <source>1 recording kept in the library</source>
        <translation>已将 1 个录像保留到资料库</translation>
    </message>
    <message>
        <source>%1 recordings kept in the library</source>
        <translation>已将 %1 个录像保留到资料库</translation>
    </message>
    <message>
        <source>1 there already</source>
        <translation>1 个已存在</translation>
    </message>
    <message>
        <source>%1 there already</source>
        <translation>%1 个已存在</translation>
    </message>
    <message>
        <source>1 not kept</source>
        <translation>1 个未能保留</translation>
    </message>
    <message>
        <source>%1 not kept</source>
        <translation>%1 个未能保留</translation>
    </message>
    <message>
        <source>The map shows no area: searched everywhere</source>
        <translation>地图未显示任何区域：已在所有地点中搜索</translation>
    </message>
    <message>
        <source>No recording found has a position to show on the map</source>
        <translation>找到的录像都没有可在地图上显示的位置</translation>
    </message>
</context>
<context>
    <name>wendax::CXRKHtmlMapView</name>
    <message>
        <source>NO Internet</source>
        <translation>无网络</translation>
    </message>
    <message>
        <source>NO GPS</source>
        <translation>无 GPS</translation>
    </message>
    <message>
        <source>The map of the kept drives could not be shown.</source>
        <translation>无法显示已保存行程的地图。</translation>
    </message>
</context>
<context>
    <name>wendax::CXRKMovieInfoView</name>
    <message>
        <source>%1min</source>
        <translation>%1分钟</translation>
    </message>
</context>
<context>
    <name>wendax::CXRKMoviePanelView</name>
    <message>
        <source>Pause (Space)</source>
        <translation>暂停（空格）</translation>
    </message>
    <message>
        <source>Play (Space)</source>
        <translation>播放（空格）</translation>
    </message>
    <message>
        <source>Leave full screen (Esc)</source>
        <translation>退出全屏（Esc）</translation>
    </message>
    <message>
        <source>Full screen (F)</source>
        <translation>全屏（F）</translation>
    </message>
    <message>
        <source>Start the clip here (I)</source>
        <translation>片段从此开始（I）</translation>
    </message>
    <message>
        <source>End the clip here (O)</source>
        <translation>片段到此结束（O）</translation>
    </message>
    <message>
        <source>Clear the clip&apos;s marks</source>
        <translation>清除片段标记</translation>
    </message>
    <message>
        <source>Export clip... (Ctrl+E)</source>
        <translation>导出片段...（Ctrl+E）</translation>
    </message>
    <message>
        <source>The recording stopped playing.</source>
        <translation>录像停止播放。</translation>
    </message>
    <message>
        <source>Export this event (%1)</source>
        <translation>导出此事件（%1）</translation>
    </message>
</context>
</TS>
