<div class="option select"><label for="{{OPTION_ID:h}}">{{OPTION_TEXT}}</label><select id="{{OPTION_ID:h}}" name="{{OPTION_ID:h}}" accesskey="{{OPTION_ACCESSKEY:h}}" onchange="{{OPTION_ACTION:h}}" {{OPTION_DISABLED:h}}>
{{#OPTION_ITEMS}}<option id="{{OPTION_ITEM_ID:h}}" value="{{OPTION_ITEM_VALUE:h}}">{{OPTION_ITEM_NAME:h}}</option>
{{/OPTION_ITEMS}}</select></div>
