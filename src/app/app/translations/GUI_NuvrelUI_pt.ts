<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt" sourcelanguage="en">
<context>
    <name>AIPCInfoWidget</name>
    <message>
        <source>Precision</source>
        <translation>Precisão</translation>
    </message>
    <message>
        <source>MemorySize</source>
        <translation>Tamanho da memória</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version: %1</source>
        <translation>Versão: %1</translation>
    </message>
    <message>
        <source>Release Date: %1</source>
        <translation>Data de lançamento: %1</translation>
    </message>
    <message>
        <source>%1 is a dedicated software for enhancing the details of AI-generated images. It utilizes AI algorithms to augment and complete image details, making it particularly suitable for AI-generated images, resulting in more realistic and detailed outputs. Additionally, it comes with denoising and deblurring capabilities, suitable for detail optimization of various photos and images.</source>
        <translation>%1 é um software dedicado a melhorar os detalhes de imagens geradas por IA. Ele usa algoritmos de IA para ampliar e completar os detalhes da imagem, o que o torna especialmente adequado para imagens geradas por IA, com resultados mais realistas e detalhados. Além disso, remove ruído e desfoque, permitindo otimizar os detalhes de todo tipo de foto e imagem.</translation>
    </message>
    <message>
        <source>To learn more,</source>
        <translation>Para saber mais,</translation>
    </message>
    <message>
        <source>Please visit:</source>
        <translation>acesse:</translation>
    </message>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. Todos os direitos reservados.</translation>
    </message>
    <message>
        <source>Contact Us</source>
        <translation>Fale conosco</translation>
    </message>
</context>
<context>
    <name>AppModelServices</name>
    <message>
        <source>The inference engine is not ready; try again once a picture is open.</source>
        <translation>O motor de inferência ainda não está pronto; tente novamente quando houver uma imagem aberta.</translation>
    </message>
    <message>
        <source>The name &quot;%1&quot; is taken by a style of the program; choose another.</source>
        <translation>O nome &quot;%1&quot; já é usado por um estilo do programa; escolha outro.</translation>
    </message>
    <message>
        <source>The list of models cannot be written: %1</source>
        <translation>Não é possível gravar a lista de modelos: %1</translation>
    </message>
</context>
<context>
    <name>BaseInfoWidget</name>
    <message>
        <source>Basic Information</source>
        <translation>Informações básicas</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Sistema</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>RAM</source>
        <translation>RAM</translation>
    </message>
</context>
<context>
    <name>BugReporter</name>
    <message>
        <source>Error!</source>
        <translation>Erro!</translation>
    </message>
    <message>
        <source>We seem to have encountered an issue. The following file is an exception report (not containing any personal information). If you could send it to us, it would help us further improve the software and provide a better user experience. Thank you!</source>
        <translation>Parece que ocorreu um problema. O arquivo abaixo é um relatório de erro (não contém nenhuma informação pessoal). Se você puder enviá-lo para nós, isso nos ajudará a melhorar o software e oferecer uma experiência melhor. Obrigado!</translation>
    </message>
    <message>
        <source>Copy File</source>
        <translation>Copiar arquivo</translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation>Copiar caminho</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Abrir pasta</translation>
    </message>
    <message>
        <source>Hint:</source>
        <translation>Dica:</translation>
    </message>
    <message>
        <source>1.Please send error reports to</source>
        <translation>1. Envie os relatórios de erro para</translation>
    </message>
    <message>
        <source>2.Please click &quot;Open mailbox&quot; to open the email client on your computer. If the email client is not installed, please try sending the error report manually.</source>
        <translation>2. Clique em &quot;Abrir e-mail&quot; para abrir o programa de e-mail do computador. Se não houver um programa de e-mail instalado, tente enviar o relatório de erro manualmente.</translation>
    </message>
    <message>
        <source>Open mailbox</source>
        <translation>Abrir e-mail</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Reiniciar</translation>
    </message>
    <message>
        <source>support@pixelmend.example</source>
        <translation>support@pixelmend.example</translation>
    </message>
    <message>
        <source>File copied successfully.</source>
        <translation>Arquivo copiado.</translation>
    </message>
    <message>
        <source>Path copied successfully.</source>
        <translation>Caminho copiado.</translation>
    </message>
    <message>
        <source>Copy Success </source>
        <translation>Copiado </translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CExifInfoDialog</name>
    <message>
        <source>Prompt information acquisition in progress…</source>
        <translation>Obtendo as informações do prompt…</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>Copiar para a área de transferência</translation>
    </message>
    <message>
        <source>No prompt information</source>
        <translation>Nenhuma informação de prompt</translation>
    </message>
</context>
<context>
    <name>CExpProcessWidget</name>
    <message>
        <source>Exporting</source>
        <translation>Exportando</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Exported</source>
        <translation>Exportada</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>Baixando...</translation>
    </message>
    <message>
        <source>Optimizing the export process, please wait...</source>
        <translation>Otimizando a exportação, aguarde...</translation>
    </message>
    <message>
        <source>Open the output directory when finished</source>
        <translation>Abrir a pasta de saída ao terminar</translation>
    </message>
    <message>
        <source>Shutdown computer when finished</source>
        <translation>Desligar o computador ao terminar</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Parar</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>User interrupted the export</source>
        <translation>Exportação interrompida pelo usuário</translation>
    </message>
    <message>
        <source>Image rendering failed. Possible high usage of video memory (and/or RAM). Please close some applications and try again.</source>
        <translation>Falha ao renderizar a imagem. A memória de vídeo (e/ou a RAM) pode estar muito ocupada. Feche alguns aplicativos e tente novamente.</translation>
    </message>
    <message>
        <source>Failed to save the image. This may be due to limited permissions for the output directory, interference from antivirus software, or the disk being full.</source>
        <translation>Falha ao salvar a imagem. Isso pode ocorrer por falta de permissão na pasta de saída, interferência de um antivírus ou disco cheio.</translation>
    </message>
    <message>
        <source>Failed to write the prompt. This may be due to antivirus software or other applications having opened the file.</source>
        <translation>Falha ao gravar o prompt. Um antivírus ou outro aplicativo pode estar com o arquivo aberto.</translation>
    </message>
    <message>
        <source>An error occurred while opening the model file. Please re-download all the models and try again.</source>
        <translation>Ocorreu um erro ao abrir o arquivo do modelo. Baixe todos os modelos novamente e tente de novo.</translation>
    </message>
    <message>
        <source>Intermediate file missing. It may have been deleted by antivirus software or other applications.</source>
        <translation>Um arquivo intermediário está faltando. Ele pode ter sido excluído por um antivírus ou outro aplicativo.</translation>
    </message>
    <message>
        <source>The output folder or file could not be created. Please check the output directory and the file name settings.</source>
        <translation>Não foi possível criar a pasta ou o arquivo de saída. Verifique a pasta de saída e as configurações do nome do arquivo.</translation>
    </message>
    <message>
        <source>Some source files were missing and were not exported.</source>
        <translation>Alguns arquivos de origem estavam faltando e não foram exportados.</translation>
    </message>
    <message>
        <source>Source file not found. Please ensure the file exists.</source>
        <translation>Arquivo de origem não encontrado. Verifique se o arquivo existe.</translation>
    </message>
    <message>
        <source>The file could not be read as a picture. It may be damaged or in a format that is not supported.</source>
        <translation>Não foi possível ler o arquivo como imagem. Ele pode estar danificado ou em um formato não suportado.</translation>
    </message>
    <message>
        <source>The picture is larger than %1 megapixels or %2 pixels on a side, more than can be enhanced.</source>
        <translation>A imagem tem mais de %1 megapixels ou %2 pixels em um lado, acima do que pode ser melhorado.</translation>
    </message>
    <message>
        <source>Some pictures could not be exported.</source>
        <translation>Algumas imagens não puderam ser exportadas.</translation>
    </message>
    <message>
        <source>The file has changed since it was added (another picture is in its place). Add it again to export it.</source>
        <translation>O arquivo mudou desde que foi adicionado (há outra imagem no lugar dele). Adicione-o novamente para exportá-lo.</translation>
    </message>
    <message>
        <source>Unknown error occurred.</source>
        <translation>Ocorreu um erro desconhecido.</translation>
    </message>
    <message>
        <source>Exporting: %1 ...</source>
        <translation>Exportando: %1 ...</translation>
    </message>
    <message>
        <source>Processing: %1 ...</source>
        <translation>Processando: %1 ...</translation>
    </message>
    <message>
        <source>Exporting: %1 finished.</source>
        <translation>Exportando: %1 concluído.</translation>
    </message>
    <message>
        <source>(unknown picture)</source>
        <translation>(imagem desconhecida)</translation>
    </message>
    <message>
        <source>%1: saved as %2 (the name %3 is longer than the system allows)</source>
        <translation>%1: salvo como %2 (o nome %3 é mais longo do que o sistema permite)</translation>
    </message>
    <message>
        <source>Not exported:</source>
        <translation>Não exportados:</translation>
    </message>
    <message>
        <source>Names shortened to fit:</source>
        <translation>Nomes encurtados:</translation>
    </message>
    <message>
        <source>Export finished: %1.</source>
        <translation>Exportação concluída: %1.</translation>
    </message>
    <message>
        <source>Export finished. Some names were shortened to fit the system&apos;s limits.</source>
        <translation>Exportação concluída. Alguns nomes foram encurtados para caber nos limites do sistema.</translation>
    </message>
    <message>
        <source>Export finished.</source>
        <translation>Exportação concluída.</translation>
    </message>
    <message numerus="yes">
        <source>The computer will shut down in %n seconds.</source>
        <translation>
            <numerusform>O computador será desligado em %n segundo.</numerusform>
            <numerusform>O computador será desligado em %n segundos.</numerusform>
        </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Parando...</translation>
    </message>
    <message>
        <source>Model: Using cache</source>
        <translation>Modelo: usando o cache</translation>
    </message>
    <message>
        <source>Model: %1</source>
        <translation>Modelo: %1</translation>
    </message>
    <message>
        <source>Model downloading...</source>
        <translation>Baixando o modelo...</translation>
    </message>
    <message numerus="yes">
        <source>Model download failed, automatic retry after %n seconds</source>
        <translation>
            <numerusform>Falha ao baixar o modelo, nova tentativa em %n segundo</numerusform>
            <numerusform>Falha ao baixar o modelo, nova tentativa em %n segundos</numerusform>
        </translation>
    </message>
    <message>
        <source>Model downloaded successfully.</source>
        <translation>Modelo baixado com sucesso.</translation>
    </message>
    <message>
        <source>Model download failed.</source>
        <translation>Falha ao baixar o modelo.</translation>
    </message>
    <message>
        <source>Model load failed.</source>
        <translation>Falha ao carregar o modelo.</translation>
    </message>
    <message>
        <source>Model key error.</source>
        <translation>Erro na chave do modelo.</translation>
    </message>
</context>
<context>
    <name>CExpSetButton</name>
    <message>
        <source>Export Settings</source>
        <translation>Configurações de exportação</translation>
    </message>
</context>
<context>
    <name>CExportButton</name>
    <message>
        <source>Single Export</source>
        <translation>Exportar una</translation>
    </message>
    <message>
        <source>Batch Export</source>
        <translation>Exportar lote</translation>
    </message>
</context>
<context>
    <name>CFolderItem</name>
    <message>
        <source>Add</source>
        <translation>Adicionar</translation>
    </message>
    <message>
        <source>Drag and drop image files here</source>
        <translation>Arraste e solte arquivos de imagem aqui</translation>
    </message>
    <message>
        <source>Supported media type:</source>
        <translation>Tipo de mídia suportado:</translation>
    </message>
    <message>
        <source>image</source>
        <translation>imagem</translation>
    </message>
</context>
<context>
    <name>CGlobal</name>
    <message>
        <source>Unknown</source>
        <translation>Desconhecido</translation>
    </message>
    <message>
        <source>Original DPI</source>
        <translation>DPI original</translation>
    </message>
    <message>
        <source>72 DPI</source>
        <translation>72 DPI</translation>
    </message>
    <message>
        <source>96 DPI</source>
        <translation>96 DPI</translation>
    </message>
    <message>
        <source>150 DPI</source>
        <translation>150 DPI</translation>
    </message>
    <message>
        <source>200 DPI</source>
        <translation>200 DPI</translation>
    </message>
    <message>
        <source>300 DPI</source>
        <translation>300 DPI</translation>
    </message>
    <message>
        <source>500 DPI</source>
        <translation>500 DPI</translation>
    </message>
    <message>
        <source>1000 DPI</source>
        <translation>1000 DPI</translation>
    </message>
    <message>
        <source>Original Name</source>
        <translation>Nome original</translation>
    </message>
    <message>
        <source>Custom Text</source>
        <translation>Texto personalizado</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>Modelo de IA</translation>
    </message>
    <message>
        <source>Upscale</source>
        <translation>Ampliação</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Resolução</translation>
    </message>
    <message>
        <source>2-Pass AI Model</source>
        <translation>Modelo 2ª passagem</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>Restauração facial</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Automático</translation>
    </message>
    <message>
        <source>PNG   [8 bits]</source>
        <translation>PNG   [8 bits]</translation>
    </message>
    <message>
        <source>PNG   [16 bits]</source>
        <translation>PNG   [16 bits]</translation>
    </message>
    <message>
        <source>JPG</source>
        <translation>JPG</translation>
    </message>
    <message>
        <source>WebP</source>
        <translation>WebP</translation>
    </message>
    <message>
        <source>WebP [lossless]</source>
        <translation>WebP [sem perdas]</translation>
    </message>
    <message>
        <source>TIFF   [8 bits]</source>
        <translation>TIFF   [8 bits]</translation>
    </message>
    <message>
        <source>TIFF   [16 bits]</source>
        <translation>TIFF   [16 bits]</translation>
    </message>
</context>
<context>
    <name>CGradColorDialog</name>
    <message>
        <source>Opacity</source>
        <translation>Opacidade</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Concluído</translation>
    </message>
</context>
<context>
    <name>CLoadProcessWidget</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Copy paths of the failed files</source>
        <translation>Copiar os caminhos dos arquivos com falha</translation>
    </message>
    <message>
        <source>Export File</source>
        <translation>Exportar arquivo</translation>
    </message>
    <message>
        <source>Removed Files</source>
        <translation>Arquivos removidos</translation>
    </message>
    <message>
        <source>Loading Files</source>
        <translation>Carregando arquivos</translation>
    </message>
    <message>
        <source>The files failed to load:</source>
        <translation>Não foi possível carregar estes arquivos:</translation>
    </message>
    <message>
        <source>The file failed to load: </source>
        <translation>Não foi possível carregar este arquivo: </translation>
    </message>
    <message>
        <source>Successful exports: %1. </source>
        <translation>Exportações concluídas: %1. </translation>
    </message>
    <message>
        <source>Export failures: %1. </source>
        <translation>Falhas na exportação: %1. </translation>
    </message>
    <message>
        <source>The following files failed to export:</source>
        <translation>Não foi possível exportar estes arquivos:</translation>
    </message>
    <message>
        <source>The file path has been copied to the clipboard.</source>
        <translation>O caminho do arquivo foi copiado para a área de transferência.</translation>
    </message>
    <message>
        <source>Copy file path</source>
        <translation>Copiar caminho do arquivo</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CLocalResScene</name>
    <message>
        <source>Back</source>
        <translation>Voltar</translation>
    </message>
    <message>
        <source>Expand</source>
        <translation>Expandir</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Mostrar no gerenciador de arquivos</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Remover selecionados</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Selecionar tudo</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>Remover tudo</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>Falha ao adicionar o arquivo</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>Só é possível adicionar arquivos e pastas locais.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CMessageBox</name>
    <message numerus="yes">
        <source> The computer will automatically shut down after %n seconds</source>
        <translation>
            <numerusform> O computador será desligado automaticamente em %n segundo</numerusform>
            <numerusform> O computador será desligado automaticamente em %n segundos</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CNuvrelApp</name>
    <message>
        <source>https://www.nuvrel.com/pixelmend/</source>
        <translation>https://www.nuvrel.com/pixelmend/</translation>
    </message>
    <message>
        <source>All Images ( </source>
        <translation>Todas as imagens ( </translation>
    </message>
    <message>
        <source>Select the images to process</source>
        <translation>Selecione as imagens a processar</translation>
    </message>
    <message>
        <source>Select the folder to process</source>
        <translation>Selecione a pasta a processar</translation>
    </message>
    <message>
        <source>Restart Later</source>
        <translation>Reiniciar depois</translation>
    </message>
    <message>
        <source>Restart Now</source>
        <translation>Reiniciar agora</translation>
    </message>
    <message>
        <source>Language changed</source>
        <translation>Idioma alterado</translation>
    </message>
    <message>
        <source>The display language has been successfully changed. Please restart the software for the changes to take effect.</source>
        <translation>O idioma de exibição foi alterado. Reinicie o software para que a alteração tenha efeito.</translation>
    </message>
    <message>
        <source>Switching...</source>
        <translation>Alternando...</translation>
    </message>
    <message>
        <source>Graphics driver not supported</source>
        <translation>Driver gráfico não suportado</translation>
    </message>
    <message>
        <source>Pixelmend needs OpenGL 3.3 or later. Please update the graphics driver and start again.</source>
        <translation>O Pixelmend precisa do OpenGL 3.3 ou posterior. Atualize o driver gráfico e inicie o programa novamente.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>Faltam alguns arquivos essenciais para o funcionamento.</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>Clique no botão &quot;Baixar&quot; para baixar a versão mais recente e reinstale-a para resolver o problema.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Baixar</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erro</translation>
    </message>
    <message>
        <source>The software encountered a fatal error and will close. Error information:</source>
        <translation>O software encontrou um erro fatal e será fechado. Informações do erro:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>The software could not start. Error information:</source>
        <translation>Não foi possível iniciar o software. Informações do erro:</translation>
    </message>
    <message>
        <source>https://www.pixelmend.invalid/guide/quick-start.html</source>
        <translation>https://www.pixelmend.invalid/guide/quick-start.html</translation>
    </message>
    <message>
        <source>mailto:support@pixelmend.invalid</source>
        <translation>mailto:support@pixelmend.invalid</translation>
    </message>
    <message>
        <source>Export image failed!</source>
        <translation>Falha ao exportar a imagem!</translation>
    </message>
    <message>
        <source>Unable to write the file to the specified directory. The directory does not exist or the program lacks sufficient permissions.</source>
        <translation>Não é possível gravar o arquivo no diretório indicado. O diretório não existe ou o programa não tem as permissões necessárias.</translation>
    </message>
    <message>
        <source>Use local model failed!</source>
        <translation>Os modelos locais não são suficientes!</translation>
    </message>
    <message>
        <source>The local models are not sufficient to complete the entire inference process. Please use the &quot;Download All Models&quot; feature and try again.</source>
        <translation>Os modelos locais não são suficientes para concluir toda a inferência. Use a função &quot;Baixar todos os modelos&quot; e tente novamente.</translation>
    </message>
    <message>
        <source>Unknown error!</source>
        <translation>Erro desconhecido!</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>Verifique as configurações de proxy da rede.</translation>
    </message>
    <message>
        <source>Please use &quot;Download all models&quot; and try again</source>
        <translation>Use &quot;Baixar todos os modelos&quot; e tente novamente</translation>
    </message>
    <message>
        <source>Model download failed!</source>
        <translation>Falha ao baixar o modelo!</translation>
    </message>
    <message>
        <source>Model loading failed!</source>
        <translation>Falha ao carregar o modelo!</translation>
    </message>
    <message>
        <source>Model files missing</source>
        <translation>Arquivos de modelo ausentes</translation>
    </message>
    <message>
        <source>Fix this issue by using the &quot;Download All Models&quot; feature</source>
        <translation>Resolva o problema com a função &quot;Baixar todos os modelos&quot;</translation>
    </message>
    <message>
        <source>Detail Enhancement</source>
        <translation>Aprimoramento de detalhes</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Texto</translation>
    </message>
    <message>
        <source>Image Prompt</source>
        <translation>Prompt da imagem</translation>
    </message>
    <message>
        <source>Face Restoration</source>
        <translation>Restauração facial</translation>
    </message>
    <message>
        <source>Export task failed to start, please close and try again.</source>
        <translation>Não foi possível iniciar a exportação. Feche a janela e tente novamente.</translation>
    </message>
    <message>
        <source>Export failed</source>
        <translation>Falha na exportação</translation>
    </message>
</context>
<context>
    <name>COutNameWidget</name>
    <message>
        <source>Output name</source>
        <translation>Nome de saída</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Limpar</translation>
    </message>
    <message>
        <source>Add named items</source>
        <translation>Adicionar ao nome</translation>
    </message>
    <message>
        <source>Clear the custom output name</source>
        <translation>Limpar o nome de saída personalizado</translation>
    </message>
    <message>
        <source>Clicking the &quot;Clear&quot; button will clear the custom output name.</source>
        <translation>Clicar em &quot;Limpar&quot; apagará o nome de saída personalizado.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
</context>
<context>
    <name>CPathControl</name>
    <message>
        <source>Select Folder</source>
        <translation>Selecionar pasta</translation>
    </message>
</context>
<context>
    <name>CPlayerScaleWidget</name>
    <message>
        <source>Refresh</source>
        <translation>Atualizar</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Ajustar</translation>
    </message>
</context>
<context>
    <name>CStartWindow</name>
    <message>
        <source>Generate more image details</source>
        <translation>Gerar mais detalhes na imagem</translation>
    </message>
</context>
<context>
    <name>CUpdateMgrPrivate</name>
    <message>
        <source>No valid update server found!</source>
        <translation>Nenhum servidor de atualização válido encontrado!</translation>
    </message>
    <message>
        <source>The update check failed: %1</source>
        <translation>A verificação de atualizações falhou: %1</translation>
    </message>
</context>
<context>
    <name>ClearDialog</name>
    <message>
        <source>Clearing...</source>
        <translation>Limpando...</translation>
    </message>
</context>
<context>
    <name>ColorAbsorption</name>
    <message>
        <source>Picking a colour from the screen is not available on this desktop.</source>
        <translation>Não é possível capturar uma cor da tela neste ambiente de trabalho.</translation>
    </message>
</context>
<context>
    <name>CustomModelCheck</name>
    <message>
        <source>The model file %1 cannot be read.</source>
        <translation>Não é possível ler o arquivo de modelo %1.</translation>
    </message>
    <message>
        <source>The model file %1 has changed since it was added; add it again to use it.</source>
        <translation>O arquivo de modelo %1 mudou desde que foi adicionado; adicione-o novamente para usá-lo.</translation>
    </message>
    <message>
        <source>The file %1 cannot be read.</source>
        <translation>Não é possível ler o arquivo %1.</translation>
    </message>
    <message>
        <source>The file is cut short or damaged: it is not a complete ONNX model.</source>
        <translation>O arquivo está cortado ou danificado: não é um modelo ONNX completo.</translation>
    </message>
    <message>
        <source>The file is not an ONNX model.</source>
        <translation>O arquivo não é um modelo ONNX.</translation>
    </message>
    <message>
        <source>The model has %1 inputs; a super-resolution model has one image input.</source>
        <translation>O modelo tem %1 entradas; um modelo de super-resolução tem uma única entrada de imagem.</translation>
    </message>
    <message>
        <source>The model has %1 outputs; a super-resolution model has one image output.</source>
        <translation>O modelo tem %1 saídas; um modelo de super-resolução tem uma única saída de imagem.</translation>
    </message>
    <message>
        <source>The model&apos;s input is not an image (4 dimensions: batch, channels, height, width, or batch, height, width, channels).</source>
        <translation>A entrada do modelo não é uma imagem (4 dimensões: lote, canais, altura, largura, ou lote, altura, largura, canais).</translation>
    </message>
    <message>
        <source>The model takes %1 channels; it must take 3 (red, green, blue).</source>
        <translation>O modelo recebe %1 canais; deve receber 3 (vermelho, verde, azul).</translation>
    </message>
    <message>
        <source>The model fixes only one of its input&apos;s sides; it needs both open or both fixed.</source>
        <translation>O modelo fixa apenas um dos lados da entrada; ambos devem ser livres ou ambos fixos.</translation>
    </message>
    <message>
        <source>The model&apos;s fixed input size %1x%2 is not usable (8 to 4096 pixels a side).</source>
        <translation>O tamanho de entrada fixo %1x%2 do modelo não pode ser usado (8 a 4096 pixels por lado).</translation>
    </message>
    <message>
        <source>The model&apos;s input and output must both be float32 or both float16 (ONNX types %1 and %2).</source>
        <translation>A entrada e a saída do modelo devem ser ambas float32 ou ambas float16 (tipos ONNX %1 e %2).</translation>
    </message>
    <message>
        <source>No ONNX Runtime engine is loaded to check the model.</source>
        <translation>Nenhum motor do ONNX Runtime está carregado para verificar o modelo.</translation>
    </message>
    <message>
        <source>The model cannot be converted: %1</source>
        <translation>Não é possível converter o modelo: %1</translation>
    </message>
    <message>
        <source>ONNX Runtime cannot load the model: %1</source>
        <translation>O ONNX Runtime não consegue carregar o modelo: %1</translation>
    </message>
    <message>
        <source>The model fails on a %1x%2 picture: %3</source>
        <translation>O modelo falha numa imagem de %1x%2: %3</translation>
    </message>
    <message>
        <source>The model gives %1 channels; it must give 3 (red, green, blue).</source>
        <translation>O modelo devolve %1 canais; deve devolver 3 (vermelho, verde, azul).</translation>
    </message>
    <message>
        <source>The model gives values that are not numbers or infinite.</source>
        <translation>O modelo devolve valores que não são números ou são infinitos.</translation>
    </message>
    <message>
        <source>The model turns %1x%2 pixels into %3x%4: not a whole scale.</source>
        <translation>O modelo transforma %1x%2 pixels em %3x%4: não é uma escala inteira.</translation>
    </message>
    <message>
        <source>The model enlarges by %1 across and %2 down; both must be the same.</source>
        <translation>O modelo amplia %1 na horizontal e %2 na vertical; ambos devem ser iguais.</translation>
    </message>
    <message>
        <source>The model&apos;s scale %1 is outside 1 to 8.</source>
        <translation>A escala %1 do modelo está fora do intervalo de 1 a 8.</translation>
    </message>
    <message>
        <source>The model is slow: %1 s per output megapixel on this computer (more than %2 s); large pictures will take long.</source>
        <translation>O modelo é lento: %1 s por megapixel de saída neste computador (mais de %2 s); imagens grandes vão demorar.</translation>
    </message>
</context>
<context>
    <name>DefColorWidget</name>
    <message>
        <source>Recent Color</source>
        <translation>Cores recentes</translation>
    </message>
</context>
<context>
    <name>DeviceNotDialog</name>
    <message>
        <source>Your graphics driver is not functioning properly. Thus Nuvrel Pixelmend may fail to work. Click the link below see the full troubleshooting guide.</source>
        <translation>O driver gráfico não está funcionando corretamente, por isso o Nuvrel Pixelmend pode não funcionar. Clique no link abaixo para ver o guia completo de solução de problemas.</translation>
    </message>
    <message>
        <source>Troubleshooting instructions &gt;&gt;</source>
        <translation>Instruções de solução de problemas &gt;&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Graphics Driver Outdated</source>
        <translation>Driver gráfico desatualizado</translation>
    </message>
    <message>
        <source>https://www.pixelmend.example/guide/graphics-driver</source>
        <translation>https://www.pixelmend.example/guide/graphics-driver</translation>
    </message>
</context>
<context>
    <name>DownloadProcessWidget</name>
    <message>
        <source>Done</source>
        <translation>Concluído</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Falhou</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Baixando</translation>
    </message>
</context>
<context>
    <name>GpuInfoWidget</name>
    <message>
        <source>Dedicated Memory</source>
        <translation>Memória dedicada</translation>
    </message>
    <message>
        <source>Shared Memory</source>
        <translation>Memória compartilhada</translation>
    </message>
    <message>
        <source>Driver Version</source>
        <translation>Versão do driver</translation>
    </message>
    <message>
        <source>Driver Date</source>
        <translation>Data do driver</translation>
    </message>
</context>
<context>
    <name>GradientSlider</name>
    <message>
        <source>Delete</source>
        <translation>Excluir</translation>
    </message>
</context>
<context>
    <name>HardwareCheckWidget</name>
    <message>
        <source>Hardware Information (AI Inference)</source>
        <translation>Informações de hardware (inferência de IA)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
</context>
<context>
    <name>JsonAnalyser</name>
    <message>
        <source>Update information is abnormal. Please close the firewall or add this program to the whitelist and try again.</source>
        <translation>As informações de atualização estão inválidas. Desative o firewall ou adicione este programa à lista de permissões e tente novamente.</translation>
    </message>
</context>
<context>
    <name>KitServices</name>
    <message>
        <source>The mail program could not be opened.</source>
        <translation>Não foi possível abrir o programa de e-mail.</translation>
    </message>
    <message>
        <source>The page could not be opened.</source>
        <translation>Não foi possível abrir a página.</translation>
    </message>
    <message>
        <source>No mail program or xdg-open could open it on this system. Write to:</source>
        <translation>Nenhum programa de e-mail nem o xdg-open conseguiu abri-lo neste sistema. Escreva para:</translation>
    </message>
    <message>
        <source>No web browser or xdg-open could open it on this system. Its address:</source>
        <translation>Nenhum navegador nem o xdg-open conseguiu abri-la neste sistema. O endereço:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>LoadProcessManager</name>
    <message>
        <source>   Not a supported image file format.</source>
        <translation>   Formato de arquivo de imagem não suportado.</translation>
    </message>
    <message>
        <source>   Too large: %1.</source>
        <translation>   Grande demais: %1.</translation>
    </message>
    <message>
        <source>   Resolution limit exceeded.</source>
        <translation>   Limite de resolução excedido.</translation>
    </message>
    <message>
        <source>   The file is damaged or incomplete (%1).</source>
        <translation>   O arquivo está danificado ou incompleto (%1).</translation>
    </message>
    <message>
        <source>   Existing file.</source>
        <translation>   Arquivo já adicionado.</translation>
    </message>
    <message>
        <source>   is an empty folder.</source>
        <translation>   é uma pasta vazia.</translation>
    </message>
    <message>
        <source>   The file path exceeds the maximum length limit.</source>
        <translation>   O caminho do arquivo excede o comprimento máximo.</translation>
    </message>
    <message>
        <source>   The file no longer exists.</source>
        <translation>   O arquivo não existe mais.</translation>
    </message>
    <message>
        <source>Starting to load files...</source>
        <translation>Iniciando o carregamento dos arquivos...</translation>
    </message>
    <message>
        <source>Loading file: %1</source>
        <translation>Carregando arquivo: %1</translation>
    </message>
    <message>
        <source>   %1.</source>
        <translation>   %1.</translation>
    </message>
    <message>
        <source>Failed to load file: %1</source>
        <translation>Falha ao carregar o arquivo: %1</translation>
    </message>
    <message>
        <source>An exception occurred while loading the file.</source>
        <translation>Ocorreu uma exceção ao carregar o arquivo.</translation>
    </message>
    <message>
        <source>The following files have been removed:</source>
        <translation>Estes arquivos foram removidos:</translation>
    </message>
</context>
<context>
    <name>MainHeadWidget</name>
    <message>
        <source>Upgrade available</source>
        <translation>Atualização disponível</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Início</translation>
    </message>
    <message>
        <source>https://www.nuvrel.com/pixelmend/</source>
        <translation>https://www.nuvrel.com/pixelmend/</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Arquivo</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>Adicionar imagens</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Selecionar tudo</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Remover selecionados</translation>
    </message>
    <message>
        <source>Hardware Check</source>
        <translation>Verificação de hardware</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Configurações</translation>
    </message>
    <message>
        <source>Proxy Settings</source>
        <translation>Configurações de proxy</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>Verificar atualizações</translation>
    </message>
    <message>
        <source>Download All Models</source>
        <translation>Baixar todos os modelos</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ajuda</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Sobre</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Exit Confirmation</source>
        <translation>Confirmar saída</translation>
    </message>
    <message>
        <source>There are unprocessed images. Are you sure you want to exit?</source>
        <translation>Há imagens não processadas. Tem certeza de que deseja sair?</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Sair</translation>
    </message>
    <message>
        <source>Continue with your last images?</source>
        <translation>Continuar com as últimas imagens?</translation>
    </message>
    <message>
        <source>Click &apos;Yes&apos; to load your previous images.</source>
        <translation>Clique em &quot;Sim&quot; para carregar as imagens anteriores.</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Não</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sim</translation>
    </message>
    <message>
        <source>Don&apos;t show this again</source>
        <translation>Não mostrar novamente</translation>
    </message>
</context>
<context>
    <name>ModelDownAllDialog</name>
    <message>
        <source>Download all models</source>
        <translation>Baixar todos os modelos</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Baixar</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Concluir</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Tentar novamente</translation>
    </message>
    <message>
        <source>Abort download</source>
        <translation>Cancelar download</translation>
    </message>
    <message>
        <source>Gathering hardware information</source>
        <translation>Coletando informações de hardware</translation>
    </message>
    <message>
        <source>Check network connection</source>
        <translation>Verificar a conexão de rede</translation>
    </message>
    <message>
        <source>Initialize the update process</source>
        <translation>Preparar a atualização</translation>
    </message>
    <message>
        <source>Fetching model information</source>
        <translation>Obtendo informações dos modelos</translation>
    </message>
    <message>
        <source>Downloading: %1 %</source>
        <translation>Baixando: %1 %</translation>
    </message>
    <message>
        <source>Copying files...</source>
        <translation>Copiando arquivos...</translation>
    </message>
    <message>
        <source>Download failed. Error information: %1</source>
        <translation>Falha no download. Informações do erro: %1</translation>
    </message>
    <message>
        <source>All models downloaded.</source>
        <translation>Todos os modelos foram baixados.</translation>
    </message>
    <message>
        <source>Download fetches every model this device uses that is not on this computer yet.</source>
        <translation>Transferir obtém todos os modelos que este dispositivo usa e que ainda não estão neste computador.</translation>
    </message>
    <message>
        <source>Every model this device uses is already on this computer: nothing to download.</source>
        <translation>Todos os modelos que este dispositivo usa já estão neste computador: nada a transferir.</translation>
    </message>
</context>
<context>
    <name>NuvelExpProWidget</name>
    <message>
        <source>Format</source>
        <translation>Formato</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualidade</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Nível</translation>
    </message>
    <message>
        <source>DPI</source>
        <translation>DPI</translation>
    </message>
    <message>
        <source>16 bits a sample. A PNG or TIFF stored at 16 bits keeps its own fine levels through the enlargement (face restoration off); other pictures get the model&apos;s precision. Rounded to 8 bits, every sample is the 8-bit PNG&apos;s.</source>
        <translation>16 bits por amostra. Um PNG ou TIFF salvo em 16 bits mantém seus próprios tons finos na ampliação (restauração facial desligada); as outras imagens recebem a precisão do modelo. Arredondada para 8 bits, cada amostra é a do PNG de 8 bits.</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>Caminho de saída</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Procurar</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Abrir</translation>
    </message>
    <message>
        <source>The output folder could not be opened.</source>
        <translation>Não foi possível abrir a pasta de saída.</translation>
    </message>
    <message>
        <source>No file manager or xdg-open could show it on this system. The files are in:
%1</source>
        <translation>Nenhum gerenciador de arquivos nem o xdg-open conseguiu mostrá-la neste sistema. Os arquivos estão em:
%1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Smaller value = larger file and faster export, without compromising image quality.</source>
        <translation>Valor menor = arquivo maior e exportação mais rápida, sem perder qualidade de imagem.</translation>
    </message>
    <message>
        <source>Larger value = larger file and better quality.</source>
        <translation>Valor maior = arquivo maior e melhor qualidade.</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Selecionar diretório</translation>
    </message>
    <message>
        <source>Lossless: every sample of the enhanced picture is kept.</source>
        <translation>Sem perdas: cada amostra da imagem melhorada é mantida.</translation>
    </message>
</context>
<context>
    <name>NuvelResMenuWidget</name>
    <message>
        <source>All Images</source>
        <translation>Todas as imagens</translation>
    </message>
</context>
<context>
    <name>NuvrelBaseProWidget</name>
    <message>
        <source>Hardware</source>
        <translation>Hardware</translation>
    </message>
    <message>
        <source>Upscale</source>
        <translation>Ampliação</translation>
    </message>
    <message>
        <source>AI Model</source>
        <translation>Modelo de IA</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamanho</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Cor</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Contorno</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>Rotação</translation>
    </message>
</context>
<context>
    <name>NuvrelBtmWidget</name>
    <message>
        <source>Add</source>
        <translation>Adicionar</translation>
    </message>
    <message>
        <source>Add Images</source>
        <translation>Adicionar imagens</translation>
    </message>
    <message>
        <source>Add Folder</source>
        <translation>Adicionar pasta</translation>
    </message>
    <message>
        <source>Remove Selected</source>
        <translation>Remover selecionados</translation>
    </message>
</context>
<context>
    <name>NuvrelDecodecWidget</name>
    <message>
        <source>Image Loading</source>
        <translation>Carregando imagem</translation>
    </message>
</context>
<context>
    <name>NuvrelEixfControl</name>
    <message>
        <source>Keep the Prompt</source>
        <translation>Manter o prompt</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ver</translation>
    </message>
</context>
<context>
    <name>NuvrelFaceEnControl</name>
    <message>
        <source>Face Restoration</source>
        <translation>Restauração facial</translation>
    </message>
    <message>
        <source>Routine Overlay</source>
        <translation>Sobreposição normal</translation>
    </message>
    <message>
        <source>Gradient Overlay</source>
        <translation>Sobreposição em gradiente</translation>
    </message>
    <message>
        <source>Routine Overlay: the restored face is laid over the picture with a soft edge and keeps its restored colours.</source>
        <translation>Sobreposição normal: o rosto restaurado é colocado sobre a imagem com borda suave e mantém as cores restauradas.</translation>
    </message>
    <message>
        <source>Gradient Overlay: the restored face is blended into the picture, its colours and light following the skin around it.</source>
        <translation>Sobreposição em gradiente: o rosto restaurado é mesclado à imagem, com cores e luz acompanhando a pele ao redor.</translation>
    </message>
</context>
<context>
    <name>NuvrelHeadTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>Adicionar texto</translation>
    </message>
</context>
<context>
    <name>NuvrelPlayerWidget</name>
    <message>
        <source>Before</source>
        <translation>Antes</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Depois</translation>
    </message>
    <message>
        <source>The file path length exceeds the limit (maximum 256 characters)!</source>
        <translation>O caminho do arquivo excede o limite (máximo de 256 caracteres)!</translation>
    </message>
    <message>
        <source>Only files on this computer can be added.</source>
        <translation>Só é possível adicionar arquivos deste computador.</translation>
    </message>
    <message>
        <source>Add file failed</source>
        <translation>Falha ao adicionar o arquivo</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>custom size</source>
        <translation>tamanho personalizado</translation>
    </message>
    <message>
        <source>The custom size %1 x %2</source>
        <translation>O tamanho personalizado %1 x %2</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 px)</source>
        <translation>%1 x %2 (%3 limitado a %4 px)</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but no side of the output can exceed %4 pixels: the output is the largest size within that limit.</source>
        <translation>%1 daria %2 x %3, mas nenhum lado da saída pode passar de %4 pixels: a saída fica com o maior tamanho dentro desse limite.</translation>
    </message>
    <message>
        <source>%1 x %2 (%3 capped at %4 MP)</source>
        <translation>%1 x %2 (%3 limitado a %4 MP)</translation>
    </message>
    <message>
        <source>%1 would give %2 x %3, but the output can hold at most %4 megapixels and %5 pixels a side: the output is the largest size within those limits.</source>
        <translation>%1 daria %2 x %3, mas a saída pode ter no máximo %4 megapixels e %5 pixels por lado: a saída fica com o maior tamanho dentro desses limites.</translation>
    </message>
    <message>
        <source>Load model failed.</source>
        <translation>Falha ao carregar o modelo.</translation>
    </message>
</context>
<context>
    <name>NuvrelSetWidget</name>
    <message>
        <source>Settings</source>
        <translation>Configurações</translation>
    </message>
    <message>
        <source>Your own models</source>
        <translation>Seus próprios modelos</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperAiControl</name>
    <message>
        <source>Resolution</source>
        <translation>Resolução</translation>
    </message>
    <message>
        <source>%1 to %2 pixels. The output holds at most %3 megapixels: a larger size is reduced to the largest within that limit.</source>
        <translation>De %1 a %2 pixels. A saída tem no máximo %3 megapixels: um tamanho maior é reduzido ao maior possível dentro desse limite.</translation>
    </message>
    <message>
        <source>W</source>
        <translation>L</translation>
    </message>
    <message>
        <source>H</source>
        <translation>A</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness.
 Deblur + Denoise. Better skin &amp; hair.</source>
        <translation>Mais detalhes, mais clareza, mais nitidez.
 Sem desfoque e ruído. Pele e cabelo melhores.</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC), 
 More clarity, smoother &amp; better quality.</source>
        <translation>Suporte melhor a imagens de IA (AIGC), 
 mais clareza, mais suavidade e qualidade.</translation>
    </message>
    <message>
        <source>Restore original, better fidelity, more clarity, 
 smoother. Deblur + Denoise. Eliminate flaws.</source>
        <translation>Restaura o original, mais fiel, mais nítido, 
 mais suave. Sem desfoque nem ruído. Sem falhas.</translation>
    </message>
    <message>
        <source>For photos. Better fidelity, more clarity. Restore original.
 Deblur+Denoise. Designed for high-quality images.</source>
        <translation>Para fotos. Mais fiel e nítido, como o original.
 Sem desfoque nem ruído. Para alta qualidade.</translation>
    </message>
    <message>
        <source>For photos, light and fast. Better fidelity, more clarity.
 Compressed and noisy sources restored first.</source>
        <translation>Para fotos, leve e rápido. Mais fidelidade, mais nitidez.
 Fontes comprimidas e com ruído são restauradas primeiro.</translation>
    </message>
    <message>
        <source>2-Pass processing</source>
        <translation>Processamento em 2 passagens</translation>
    </message>
    <message>
        <source>Custom Resolution</source>
        <translation>Resolução personalizada</translation>
    </message>
    <message>
        <source>Some essential running files are missing.</source>
        <translation>Faltam alguns arquivos essenciais para o funcionamento.</translation>
    </message>
    <message>
        <source>Please click the &quot;Download&quot; button to download the latest version and reinstall it to solve this problem.</source>
        <translation>Clique no botão &quot;Baixar&quot; para baixar a versão mais recente e reinstale-a para resolver o problema.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Baixar</translation>
    </message>
    <message>
        <source>Your own model, x%1 (%2).</source>
        <translation>Seu próprio modelo, x%1 (%2).</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperLoadWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>Gerar mais detalhes na imagem</translation>
    </message>
    <message>
        <source>Download Models</source>
        <translation>Baixar modelos</translation>
    </message>
    <message>
        <source>Waiting for inference</source>
        <translation>Aguardando a inferência</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Tentar novamente</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Please check the network proxy settings.</source>
        <translation>Verifique as configurações de proxy da rede.</translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation>Parando...</translation>
    </message>
    <message>
        <source>Downloading AI models ( %1/%2 ) ...</source>
        <translation>Baixando modelos de IA ( %1/%2 ) ...</translation>
    </message>
    <message>
        <source>Model downloading…</source>
        <translation>Baixando o modelo…</translation>
    </message>
    <message>
        <source>Waiting for inference...</source>
        <translation>Aguardando a inferência...</translation>
    </message>
    <message>
        <source>AI inference: %1%</source>
        <translation>Inferência de IA: %1%</translation>
    </message>
    <message>
        <source>Preparing the view: %1%</source>
        <translation>Preparando a visualização: %1%</translation>
    </message>
    <message>
        <source>Loading AI Models...</source>
        <translation>Carregando modelos de IA...</translation>
    </message>
    <message>
        <source>Load AI Models OK!</source>
        <translation>Modelos de IA carregados!</translation>
    </message>
    <message>
        <source>Inference completed.</source>
        <translation>Inferência concluída.</translation>
    </message>
    <message>
        <source>Inference failed.</source>
        <translation>Falha na inferência.</translation>
    </message>
</context>
<context>
    <name>NuvrelSuperTipWidget</name>
    <message>
        <source>Generate More Image Details</source>
        <translation>Gerar mais detalhes na imagem</translation>
    </message>
    <message>
        <source>AI Inference is required.</source>
        <translation>É necessária a inferência de IA.</translation>
    </message>
    <message>
        <source>Note: auto-download AI models if needed.</source>
        <translation>Observação: os modelos de IA são baixados automaticamente quando necessário.</translation>
    </message>
    <message>
        <source>Use local AI models only</source>
        <translation>Usar somente modelos de IA locais</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Iniciar</translation>
    </message>
</context>
<context>
    <name>NuvrelTextControl</name>
    <message>
        <source>Add Text</source>
        <translation>Adicionar texto</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Cor</translation>
    </message>
    <message>
        <source>Outline</source>
        <translation>Contorno</translation>
    </message>
    <message>
        <source>Outline Enabled</source>
        <translation>Contorno ativado</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Tamanho</translation>
    </message>
    <message>
        <source>Rotation</source>
        <translation>Rotação</translation>
    </message>
</context>
<context>
    <name>OutDisNameCtn</name>
    <message>
        <source>.format</source>
        <translation>.formato</translation>
    </message>
</context>
<context>
    <name>OutDisPreNameWidget</name>
    <message>
        <source>The name cannot be empty</source>
        <translation>O nome não pode ficar vazio</translation>
    </message>
    <message>
        <source>The name cannot contain /\:*?&quot;&lt;&gt;|</source>
        <translation>O nome não pode conter /\:*?&quot;&lt;&gt;|</translation>
    </message>
    <message>
        <source>The name cannot exceed %1 characters</source>
        <translation>O nome não pode ter mais de %1 caracteres</translation>
    </message>
</context>
<context>
    <name>PlayDialog</name>
    <message>
        <source>Auto start next time</source>
        <translation>Iniciar automaticamente da próxima vez</translation>
    </message>
    <message>
        <source>Export Image</source>
        <translation>Exportar imagem</translation>
    </message>
    <message>
        <source>Remove Text</source>
        <translation>Remover texto</translation>
    </message>
    <message>
        <source>Remove All Text</source>
        <translation>Remover todo o texto</translation>
    </message>
</context>
<context>
    <name>PlayerStartWidget</name>
    <message>
        <source>Add file failed</source>
        <translation>Falha ao adicionar o arquivo</translation>
    </message>
    <message>
        <source>Only local files and folders can be added.</source>
        <translation>Só é possível adicionar arquivos e pastas locais.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fechar</translation>
    </message>
    <message>
        <source>1. Drag and drop image files or folders here, or click the Add button.</source>
        <translation>1. Arraste imagens ou pastas para cá, ou clique em Adicionar.</translation>
    </message>
    <message>
        <source>2. Configure AI Model and Upscale.</source>
        <translation>2. Configure o modelo de IA e a ampliação.</translation>
    </message>
    <message>
        <source>3. Click the &quot;Export&quot; button to start processing images.</source>
        <translation>3. Clique em &quot;Exportar&quot; para processar as imagens.</translation>
    </message>
</context>
<context>
    <name>ProIcoHeadWidget</name>
    <message>
        <source>Copyright © %1 Nuvrel. All rights reserved.</source>
        <translation>Copyright © %1 Nuvrel. Todos os direitos reservados.</translation>
    </message>
</context>
<context>
    <name>ProxySettingDialog</name>
    <message>
        <source>Proxy Settings</source>
        <translation>Configurações de proxy</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>RamPlot</name>
    <message>
        <source>Shared GPU Memory</source>
        <translation>Memória de GPU compartilhada</translation>
    </message>
    <message>
        <source>Dedicated GPU Memory</source>
        <translation>Memória de GPU dedicada</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Desconhecido</translation>
    </message>
</context>
<context>
    <name>ResourceManageWidget</name>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remover</translation>
    </message>
    <message>
        <source>Remove the selected images?</source>
        <translation>Remover as imagens selecionadas?</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove the selected images from the resource manager.</source>
        <translation>&quot;Remover&quot; tira as imagens selecionadas da lista de imagens.</translation>
    </message>
    <message>
        <source>Remove all images?</source>
        <translation>Remover todas as imagens?</translation>
    </message>
    <message>
        <source>&quot;Remove&quot; will remove all images from the resource manager.</source>
        <translation>&quot;Remover&quot; tira todas as imagens da lista de imagens.</translation>
    </message>
</context>
<context>
    <name>SetCustomModelsWidget</name>
    <message>
        <source>Add model…</source>
        <translation>Adicionar modelo…</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remover</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>No models of your own yet: add an ONNX super-resolution model.</source>
        <translation>Ainda não há modelos próprios: adicione um modelo de super-resolução ONNX.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was not added: %2</source>
        <translation>&quot;%1&quot; não foi adicionado: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2). %3</source>
        <translation>&quot;%1&quot; foi adicionado (x%2). %3</translation>
    </message>
    <message>
        <source>&quot;%1&quot; was added (x%2): it is offered as a style in the AI panel.</source>
        <translation>&quot;%1&quot; foi adicionado (x%2): aparece como estilo no painel de IA.</translation>
    </message>
    <message>
        <source>The model was removed; its file is left where it is.</source>
        <translation>O modelo foi removido; o arquivo fica onde está.</translation>
    </message>
    <message>
        <source>Choose an ONNX super-resolution model</source>
        <translation>Escolha um modelo de super-resolução ONNX</translation>
    </message>
    <message>
        <source>ONNX models (*.onnx);;All files (*)</source>
        <translation>Modelos ONNX (*.onnx);;Todos os arquivos (*)</translation>
    </message>
    <message>
        <source>Name shown in the AI panel:</source>
        <translation>Nome exibido no painel de IA:</translation>
    </message>
</context>
<context>
    <name>SetGenWidget</name>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>Temporary path</source>
        <translation>Caminho temporário</translation>
    </message>
    <message>
        <source>Log path</source>
        <translation>Caminho dos logs</translation>
    </message>
    <message>
        <source>Output path</source>
        <translation>Caminho de saída</translation>
    </message>
    <message>
        <source>Model path</source>
        <translation>Caminho dos modelos</translation>
    </message>
    <message>
        <source>Output DPI</source>
        <translation>DPI de saída</translation>
    </message>
    <message>
        <source>Max tile size</source>
        <translation>Tamanho máximo do bloco</translation>
    </message>
    <message>
        <source>Ask whether to load the previously used resource after startup</source>
        <translation>Perguntar ao iniciar se as últimas imagens usadas devem ser carregadas</translation>
    </message>
    <message>
        <source>Show V2 Models</source>
        <translation>Mostrar modelos V2</translation>
    </message>
    <message>
        <source>Delete temporary files on exit</source>
        <translation>Excluir arquivos temporários ao sair</translation>
    </message>
    <message>
        <source>Enable automatic inference mode (check the &quot;Auto start next time&quot; option)</source>
        <translation>Ativar a inferência automática (marca a opção &quot;Iniciar automaticamente da próxima vez&quot;)</translation>
    </message>
    <message>
        <source>Use local AI models only (only use AI models already downloaded locally)</source>
        <translation>Usar somente modelos de IA locais (apenas os já baixados no computador)</translation>
    </message>
    <message>
        <source>Enable batch quick processing mode (can significantly improve export speed when exporting in batch)</source>
        <translation>Ativar o processamento rápido em lote (pode acelerar bastante a exportação em lote)</translation>
    </message>
    <message>
        <source>Set the zoom level to 100% for image preview (images will fit to window size when unchecked)</source>
        <translation>Mostrar a prévia em 100% (se desmarcado, as imagens se ajustam ao tamanho da janela)</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Limpar</translation>
    </message>
    <message>
        <source>Clearing...</source>
        <translation>Limpando...</translation>
    </message>
    <message>
        <source>The model folder cannot be moved into itself.</source>
        <translation>A pasta de modelos não pode ser movida para dentro dela mesma.</translation>
    </message>
    <message>
        <source>Please choose a folder outside &quot;%1&quot;.</source>
        <translation>Escolha uma pasta fora de &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Copying...</source>
        <translation>Copiando...</translation>
    </message>
    <message>
        <source>The model folder was not changed.</source>
        <translation>A pasta de modelos não foi alterada.</translation>
    </message>
    <message numerus="yes">
        <source>%n files could not be copied to &quot;%2&quot;. The models stay in &quot;%3&quot;.</source>
        <translation>
            <numerusform>Não foi possível copiar %n arquivo para &quot;%2&quot;. Os modelos continuam em &quot;%3&quot;.</numerusform>
            <numerusform>Não foi possível copiar %n arquivos para &quot;%2&quot;. Os modelos continuam em &quot;%3&quot;.</numerusform>
        </translation>
    </message>
    <message>
        <source>Delete the local V2 model files at the same time?</source>
        <translation>Excluir também os arquivos locais dos modelos V2?</translation>
    </message>
    <message>
        <source>Clicking &quot;Yes&quot; will delete all local V2 model files.</source>
        <translation>Clicar em &quot;Sim&quot; excluirá todos os arquivos locais dos modelos V2.</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Não</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sim</translation>
    </message>
</context>
<context>
    <name>SetProxyWidget</name>
    <message>
        <source>Enable Proxy</source>
        <translation>Ativar proxy</translation>
    </message>
    <message>
        <source>Test Proxy</source>
        <translation>Testar proxy</translation>
    </message>
    <message>
        <source>Proxy Type:</source>
        <translation>Tipo de proxy:</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Servidor:</translation>
    </message>
    <message>
        <source>Username:</source>
        <translation>Usuário:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Porta:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Senha:</translation>
    </message>
    <message>
        <source>System Proxy</source>
        <translation>Proxy do sistema</translation>
    </message>
    <message>
        <source>Socks5</source>
        <translation>Socks5</translation>
    </message>
    <message>
        <source>HTTP</source>
        <translation>HTTP</translation>
    </message>
    <message>
        <source>HTTP Caching</source>
        <translation>Cache HTTP</translation>
    </message>
    <message>
        <source>FTP Caching</source>
        <translation>Cache FTP</translation>
    </message>
    <message>
        <source>Testing...</source>
        <translation>Testando...</translation>
    </message>
    <message>
        <source>Response time: %1ms</source>
        <translation>Tempo de resposta: %1 ms</translation>
    </message>
    <message>
        <source>Timeout</source>
        <translation>Tempo esgotado</translation>
    </message>
</context>
<context>
    <name>SettingsServices</name>
    <message>
        <source>Models can be added only in the running program.</source>
        <translation>Os modelos só podem ser adicionados no programa em execução.</translation>
    </message>
</context>
<context>
    <name>SuperInfoDialog</name>
    <message>
        <source>Generate more details</source>
        <translation>Gerar mais detalhes</translation>
    </message>
    <message>
        <source>Gen more details, more clarity, more sharpness, Deblur + Denoise. Better skin &amp; hair. Better perceptual quality. [ GAN model ]</source>
        <translation>Mais detalhes, mais clareza, mais nitidez; remove desfoque e ruído. Pele e cabelo melhores. Melhor qualidade percebida. [ modelo GAN ]</translation>
    </message>
    <message>
        <source>AI-generated images</source>
        <translation>Imagens geradas por IA</translation>
    </message>
    <message>
        <source>Improved support for AI-generated images (AIGC). More clarity, smoother &amp; better quality. [ GAN model ]</source>
        <translation>Suporte aprimorado para imagens geradas por IA (AIGC). Mais clareza, mais suavidade e melhor qualidade. [ modelo GAN ]</translation>
    </message>
    <message>
        <source>Specially used for photo restoration</source>
        <translation>Especial para restauração de fotos</translation>
    </message>
    <message>
        <source>Better fidelity, more clarity,  Restore original. Deblur + Denoise. Designed for high-quality images and photos. [ Diffusion model ]</source>
        <translation>Mais fidelidade, mais clareza, restaura o original. Remove desfoque e ruído. Feito para imagens e fotos de alta qualidade. [ modelo de difusão ]</translation>
    </message>
    <message>
        <source>AI Model Info</source>
        <translation>Informações do modelo de IA</translation>
    </message>
    <message>
        <source>Instructions for using x1 scaling</source>
        <translation>Como usar a escala x1</translation>
    </message>
    <message>
        <source>Only enhance image quality without changing the size of the original image, suitable for situations where the original image is blurry but does not need to be enlarged</source>
        <translation>Apenas melhora a qualidade da imagem sem mudar o tamanho do original; indicado quando o original está desfocado mas não precisa ser ampliado</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>Personalizada</translation>
    </message>
    <message>
        <source>Instructions for using Custom Resolution</source>
        <translation>Instruções para usar a resolução personalizada</translation>
    </message>
    <message>
        <source>The chosen model enlarges the picture to the largest size that fits inside the width and height you type, keeping its proportions, for a print or a screen of a given size</source>
        <translation>O modelo escolhido amplia a imagem até ao maior tamanho que cabe na largura e na altura que escrever, mantendo as proporções, para uma impressão ou um ecrã de um dado tamanho</translation>
    </message>
</context>
<context>
    <name>TrtInfoWidget</name>
    <message>
        <source>Supported</source>
        <translation>Suportado</translation>
    </message>
    <message>
        <source>Unsupported</source>
        <translation>Não suportado</translation>
    </message>
    <message>
        <source>Update Required</source>
        <translation>Atualização necessária</translation>
    </message>
    <message>
        <source>TensorRT Version</source>
        <translation>Versão do TensorRT</translation>
    </message>
    <message>
        <source>CUDA Version</source>
        <translation>Versão do CUDA</translation>
    </message>
    <message>
        <source>Compute Cap</source>
        <translation>Capacidade de computação</translation>
    </message>
    <message>
        <source>https://www.nuvrel.com/pixelmend/update-gpu-driver.htm</source>
        <translation>https://www.nuvrel.com/pixelmend/update-gpu-driver.htm</translation>
    </message>
</context>
<context>
    <name>UpdateWidget</name>
    <message>
        <source>Update Now</source>
        <translation>Atualizar agora</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Checking for update</source>
        <translation>Verificando atualizações</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Fetch update log failed, please check your network and try again.</source>
        <translation>Falha ao obter o registro de alterações. Verifique sua conexão de rede e tente novamente.</translation>
    </message>
    <message>
        <source>You are using an outdated version: %1 </source>
        <translation>Você está usando uma versão desatualizada: %1 </translation>
    </message>
    <message>
        <source>Please upgrade to: %1</source>
        <translation>Atualize para: %1</translation>
    </message>
    <message>
        <source>You are using the latest version</source>
        <translation>Você está usando a versão mais recente</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Tentar novamente</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe...</source>
        <translation>Atualizando o UpgradePixelmend.exe...</translation>
    </message>
    <message>
        <source>Updating UpgradePixelmend.exe failed!!!</source>
        <translation>Falha ao atualizar o UpgradePixelmend.exe!</translation>
    </message>
</context>
</TS>
